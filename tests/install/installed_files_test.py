"""Checks of an installed Sonopix: the programs run from where they are installed and find the
picture library, and the desktop entry, the icons, the software catalogue's record, the manual
pages and the shell completion are where a Debian desktop looks and pass its own validators.

Run as: installed_files_test.py (--stage BUILD_DIR | --package NAME) --version VERSION
                                --example EXAMPLE_BMP [unittest arguments]
--stage installs the build folder into a fresh folder first (cmake --install); --package checks
the Debian package of that name, installed under /usr. Either way the installation must hold
exactly the expected files.
"""

import argparse
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

PREFIX = None
PACKAGE = None  # the installed Debian package under test, or None for a staged installation
VERSION = None
EXAMPLE = None

APP_ID = "org.sonopix.sonopix"
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"

# Every file of an installation but the picture library, which is wherever the programs'
# RUNPATH says.
EXPECTED_FILES = [
    "bin/sonopix",
    "bin/sonopix-convert",
    "share/applications/sonopix.desktop",
    "share/icons/hicolor/16x16/apps/sonopix.png",
    "share/icons/hicolor/32x32/apps/sonopix.png",
    "share/icons/hicolor/48x48/apps/sonopix.png",
    "share/icons/hicolor/scalable/apps/sonopix.svg",
    "share/metainfo/%s.metainfo.xml" % APP_ID,
    "share/man/man1/sonopix.1.gz",
    "share/man/man1/sonopix-convert.1.gz",
    "share/bash-completion/completions/sonopix-convert",
    "share/doc/sonopix/copyright",
    "share/doc/sonopix/changelog.gz",
]


def installed(relative):
    return os.path.join(PREFIX, relative)


def run(command, env=None, cwd=None, check=False):
    return subprocess.run(command, capture_output=True, text=True, env=env, cwd=cwd, timeout=300, check=check)


def without_display():
    """The environment without any display, and with Qt told to use X: a program that opened a
    window would fail."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "LD_LIBRARY_PATH")}
    env["QT_QPA_PLATFORM"] = "xcb"
    return env


def runpath_library_folders(program):
    dynamic = run(["readelf", "-d", program], check=True).stdout
    found = re.search(r"Library r(?:un)?path: \[(.*)\]", dynamic)
    if not found:
        return []
    origin = os.path.dirname(os.path.realpath(program))
    return [os.path.normpath(entry.replace("$ORIGIN", origin)) for entry in found.group(1).split(":")]


def help_options():
    """The options that the converter's --help lists: name -> whether it takes a value."""
    text = run([installed("bin/sonopix-convert"), "--help"], env=without_display(), check=True).stdout
    options = {}
    for line in text.splitlines():
        entry = re.match(r"  ((?:-\w, )?--[\w-]+)( [A-Z])?", line)
        if entry:
            for name in entry.group(1).split(", "):
                options[name] = entry.group(2) is not None
    return options


class Layout(unittest.TestCase):
    def test_every_file_is_installed_and_the_picture_library_is_where_the_programs_look(self):
        for relative in EXPECTED_FILES:
            self.assertTrue(os.path.isfile(installed(relative)), relative)
        for program in ("bin/sonopix", "bin/sonopix-convert"):
            with self.subTest(program=program):
                self.assertTrue(os.access(installed(program), os.X_OK))
                folders = runpath_library_folders(installed(program))
                self.assertTrue(any(os.path.isfile(os.path.join(f, "libfotodec.so")) for f in folders),
                                "no libfotodec.so in the RUNPATH %s" % folders)
                self.assertTrue(all(f.startswith(os.path.realpath(PREFIX) + os.sep) for f in folders),
                                "the RUNPATH %s leaves the installation" % folders)

    def test_the_installation_holds_nothing_else(self):
        library = os.path.join(os.path.relpath(runpath_library_folders(installed("bin/sonopix-convert"))[0],
                                               os.path.realpath(PREFIX)), "libfotodec.so")
        if PACKAGE:
            listed = run(["dpkg-query", "-L", PACKAGE], check=True).stdout.split("\n")
            paths = [path for path in listed if os.path.isfile(path)]
        else:
            paths = [os.path.join(folder, name) for folder, _, names in os.walk(PREFIX) for name in names]
        self.assertEqual(sorted(os.path.relpath(path, PREFIX) for path in paths), sorted(EXPECTED_FILES + [library]))

    def test_each_bitmap_icon_has_the_size_of_its_folder(self):
        for size in (16, 32, 48):
            with self.subTest(size=size):
                with open(installed("share/icons/hicolor/%dx%d/apps/sonopix.png" % (size, size)), "rb") as icon:
                    header = icon.read(24)
                self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(struct.unpack(">II", header[16:24]), (size, size))


class Programs(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="sonopix-installed-")
        self.addCleanup(shutil.rmtree, self.folder)

    def test_both_programs_print_their_name_and_version_without_a_display(self):
        for program in ("sonopix", "sonopix-convert"):
            with self.subTest(program=program):
                result = run([installed("bin/" + program), "--version"], env=without_display())
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, "%s %s\n" % (program, VERSION))
                self.assertEqual(result.stderr, "")

    def test_the_installed_converter_turns_the_example_and_its_png_into_the_same_sound(self):
        png = os.path.join(self.folder, "example.png")
        run(["convert", EXAMPLE, "PNG24:" + png], check=True)
        sounds = []
        for picture in (EXAMPLE, png):
            with self.subTest(picture=picture):
                sound = os.path.join(self.folder, os.path.basename(picture) + ".wav")
                result = run([installed("bin/sonopix-convert"), picture, "-o", sound], env=without_display())
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, "Wrote %s (220429 samples, 4.998 s)\n" % sound)
                with open(sound, "rb") as wav:
                    sounds.append(wav.read())
        self.assertEqual(len(sounds[0]), 44 + 2 * 220429)
        self.assertEqual(sounds[0], sounds[1], "the PNG went through the installed picture library")


class DesktopFiles(unittest.TestCase):
    def test_the_desktop_entry_passes_its_validator_and_names_installed_files(self):
        entry = installed("share/applications/sonopix.desktop")
        result = run(["desktop-file-validate", entry])
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        with open(entry, encoding="utf-8") as text:
            keys = dict(line.rstrip("\n").split("=", 1) for line in text if "=" in line)
        self.assertEqual(shlex.split(keys["Exec"])[0], "sonopix")
        self.assertTrue(os.path.isfile(installed("bin/sonopix")))
        self.assertEqual(keys["Icon"], "sonopix")

    def test_the_catalogue_record_passes_its_validator_with_the_programs_version(self):
        record = installed("share/metainfo/%s.metainfo.xml" % APP_ID)
        # The tree check also looks for the desktop entry and the icon that the record names;
        # it gets a tree of only this program's files, since it would judge every other one too.
        tree = tempfile.mkdtemp(prefix="sonopix-tree-")
        self.addCleanup(shutil.rmtree, tree)
        for relative in EXPECTED_FILES:
            if relative.startswith(("share/metainfo/", "share/applications/", "share/icons/")):
                os.makedirs(os.path.dirname(os.path.join(tree, "usr", relative)), exist_ok=True)
                shutil.copy(installed(relative), os.path.join(tree, "usr", relative))
        for command in (["appstreamcli", "validate", "--no-net", record],
                        ["appstreamcli", "validate-tree", "--no-net", tree]):
            with self.subTest(command=command[1]):
                result = run(command)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(record, encoding="utf-8") as text:
            content = text.read()
        self.assertIn('<release version="%s"' % VERSION, content)
        self.assertIn('<launchable type="desktop-id">sonopix.desktop</launchable>', content)


class ManPages(unittest.TestCase):
    def render(self, page):
        env = dict(os.environ, MANWIDTH="100", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
        result = run(["man", "--warnings", "-l", installed("share/man/man1/%s.1.gz" % page)], env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "", "groff warns about the page")
        # Rendered text: no overstriking, and hyphens as the plain characters one types.
        plain = re.sub(r".\x08", "", result.stdout)
        return plain.replace("\u2010", "-").replace("\u2212", "-")

    def test_both_pages_render_without_warnings_with_their_name_and_version(self):
        for page in ("sonopix", "sonopix-convert"):
            with self.subTest(page=page):
                text = self.render(page)
                self.assertRegex(text, r"\A%s\(1\)" % page.upper())
                self.assertIn("Sonopix %s" % VERSION, text)
                self.assertIn("%s - turn a picture into sound" % page, text)
                self.assertIn("--version", text)

    def test_the_converters_page_describes_every_option_its_help_lists(self):
        options_section = self.render("sonopix-convert").split("\nOPTIONS\n")[1].split("\nEXIT STATUS\n")[0]
        described = set(re.findall(r"^ {7}((?:-\w, )?--?[\w-]+)", options_section, re.MULTILINE))
        described = {name for entry in described for name in entry.split(", ")}
        self.assertEqual(described, set(help_options()))


class Completion(unittest.TestCase):
    """The converter's completion as bash-completion loads it from the installation."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="sonopix-completion-")
        self.addCleanup(shutil.rmtree, self.folder)
        for name in ("sea.bmp", "photo.JPG", "old.wav", "LOUD.WAV", "-odd.bmp"):
            open(os.path.join(self.folder, name), "w").close()
        os.mkdir(os.path.join(self.folder, "sounds"))

    def complete(self, line):
        """What pressing Tab at the end of the line offers, as bash splits the line into words."""
        words = [part for word in line.split(" ") for part in re.split(r"(=)", word) if part != ""]
        if line.endswith(" ") or line.endswith("="):
            words.append("")
        script = """
            source {bash_completion}
            __load_completion sonopix-convert || exit 3
            COMP_LINE={line}
            COMP_POINT=${{#COMP_LINE}}
            COMP_WORDS=({words})
            COMP_CWORD=$(( ${{#COMP_WORDS[@]}} - 1 ))
            $(complete -p sonopix-convert | sed -n 's/.*-F \\([^ ]*\\).*/\\1/p') sonopix-convert \
                "${{COMP_WORDS[COMP_CWORD]}}" "${{COMP_WORDS[COMP_CWORD-1]}}"
            printf '%s\\n' "${{COMPREPLY[@]}}"
        """.format(bash_completion=BASH_COMPLETION, line=shlex.quote(line),
                   words=" ".join(shlex.quote(w) for w in words))
        env = dict(os.environ, XDG_DATA_DIRS=installed("share"), BASH_COMPLETION_USER_DIR=self.folder)
        result = run(["bash", "--norc", "--noprofile", "-c", script], env=env, cwd=self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        return sorted(filter(None, result.stdout.split("\n")))

    def test_a_dash_offers_every_option_of_the_help(self):
        self.assertEqual(self.complete("sonopix-convert sea.bmp -"), sorted(help_options()))

    def test_words_complete_to_options_pictures_and_sound_files(self):
        cases = [
            ("sonopix-convert --no", ["--no-downgrade", "--note-step"]),
            ("sonopix-convert --pa", ["--palette", "--pan"]),
            ("sonopix-convert ", ["-odd.bmp", "LOUD.WAV", "old.wav", "photo.JPG", "sea.bmp", "sounds"]),
            ("sonopix-convert se", ["sea.bmp"]),
            ("sonopix-convert sea.bmp -o ", ["LOUD.WAV", "old.wav", "sounds"]),
            ("sonopix-convert sea.bmp --output ", ["LOUD.WAV", "old.wav", "sounds"]),
            ("sonopix-convert sea.bmp --output=o", ["old.wav"]),
            ("sonopix-convert -- -", ["-odd.bmp"]),
            ("sonopix-convert sea.bmp --palette=", []),
        ]
        for line, offered in cases:
            with self.subTest(line=line):
                self.assertEqual(self.complete(line), offered)

    # The options whose value is a file or folder, and what they offer in the test's folder.
    FILE_VALUES = {
        "-o": ["LOUD.WAV", "old.wav", "sounds", "take.flac"],
        "--output": ["LOUD.WAV", "old.wav", "sounds", "take.flac"],
        "--mapping": ["sounds", "tones.toml"],
        "--save-mapping": ["sounds", "tones.toml"],
        "--stems": ["sounds"],
        "--midi": ["score.mid", "sounds"],
        "--sound-info": ["LOUD.WAV", "old.wav", "sounds"],
    }
    # The options whose value is one of a few words.
    WORD_VALUES = {
        "--channel": ["left", "right"],
    }

    def test_files_and_folders_are_offered_as_the_values_that_name_them(self):
        for name in ("take.flac", "tones.toml", "score.mid"):
            open(os.path.join(self.folder, name), "w").close()
        for option, offered in self.FILE_VALUES.items():
            with self.subTest(option=option):
                self.assertEqual(self.complete("sonopix-convert sea.bmp %s " % option), offered)

    def test_the_words_of_a_value_of_few_words_are_offered(self):
        for option, offered in self.WORD_VALUES.items():
            with self.subTest(option=option):
                self.assertEqual(self.complete("sonopix-convert --sound-info old.wav %s " % option), offered)

    def test_no_file_is_offered_as_the_value_of_a_number_or_a_tone(self):
        valued = [name for name, takes_value in help_options().items() if takes_value]
        self.assertIn("--duration", valued)
        for name in valued:
            if name in self.FILE_VALUES or name in self.WORD_VALUES:
                continue
            with self.subTest(option=name):
                self.assertEqual(self.complete("sonopix-convert sea.bmp %s " % name), [])


def main():
    global PREFIX, PACKAGE, VERSION, EXAMPLE
    parser = argparse.ArgumentParser()
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--stage", metavar="BUILD_DIR")
    where.add_argument("--package")
    parser.add_argument("--version", required=True)
    parser.add_argument("--example", required=True)
    arguments, rest = parser.parse_known_args()
    VERSION, EXAMPLE = arguments.version, os.path.abspath(arguments.example)
    if arguments.package:
        PREFIX, PACKAGE = "/usr", arguments.package
        return unittest.main(argv=[sys.argv[0], *rest])
    with tempfile.TemporaryDirectory(prefix="sonopix-stage-") as stage:
        PREFIX = os.path.join(stage, "usr")
        staging = run(["cmake", "--install", arguments.stage, "--prefix", PREFIX])
        if staging.returncode != 0:
            sys.exit("cmake --install failed:\n" + staging.stdout + staging.stderr)
        result = unittest.main(argv=[sys.argv[0], *rest], exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)

if __name__ == "__main__":
    main()
