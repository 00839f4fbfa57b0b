"""End-to-end tests of sonopix-convert: the program is run on pictures made here (and on the
bundled example), and the sounds it writes are read back with soxi, ffprobe and Python's wave
module.

Run as: sonopix_convert_test.py PROGRAM EXAMPLE_BMP [unittest arguments]
"""

import json
import os
import pty
import random
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave
import zlib

PROGRAM = None
EXAMPLE = None

SAMPLE_RATE = 44100


def expected_samples(width, duration_s):
    """The sound's length: whole samples per column, the first column giving none."""
    per_column = int(duration_s * SAMPLE_RATE) // (width - 1)
    return (width - 1) * per_column


def write_bmp24(path, width, height, color_at):
    """A bottom-up 24-bit Windows bitmap; color_at(x, y) gives (red, green, blue), y = 0 at the top."""
    stride = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            red, green, blue = color_at(x, y)
            row += bytes((blue, green, red))
        pixels += row + bytes(stride - len(row))
    write_bmp(path, width, height, 24, b"", pixels)


def write_bmp8(path, width, height, palette, index_at):
    """A bottom-up 8-bit Windows bitmap with the given palette of (red, green, blue)."""
    stride = (width + 3) // 4 * 4
    pixels = bytearray()
    for y in reversed(range(height)):
        row = bytes(index_at(x, y) for x in range(width))
        pixels += row + bytes(stride - len(row))
    table = b"".join(bytes((blue, green, red, 0)) for red, green, blue in palette)
    write_bmp(path, width, height, 8, table, pixels, len(palette))


def write_bmp(path, width, height, bits, palette, pixels, colors_used=0):
    offset = 14 + 40 + len(palette)
    file_header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835,
                              colors_used, 0)
    with open(path, "wb") as out:
        out.write(file_header + info_header + palette + pixels)


def write_png(path, width, height, color_at):
    """An 8-bit RGB PNG with the same colours as write_bmp24 would write."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(color_at(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw)))
                  + chunk(b"IEND", b""))


def stripes(x, y):
    """Three colours in bands that rise across the picture; the rest black."""
    band = (x // 16 + y // 8) % 4
    return [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)][band]


def many_colors(count):
    """A picture function with count distinct colours, one per column band."""
    def color_at(x, y):
        k = (x + y) % count + 1
        return (k * 5 % 256, k * 7 % 256, k * 3 % 256)
    return color_at


def run(*arguments, cwd=None):
    return subprocess.run([PROGRAM, *arguments], capture_output=True, text=True, cwd=cwd, timeout=300)


class Folder(unittest.TestCase):
    """Each test works in a fresh folder of its own."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="sonopix-cli-")
        self.addCleanup(shutil.rmtree, self.folder)

    def path(self, name):
        return os.path.join(self.folder, name)

    def files(self):
        return sorted(os.listdir(self.folder))


class WrittenSounds(Folder):
    """The sounds are 16-bit mono PCM at 44100 Hz of the length the picture and duration give."""

    def check_sound(self, wav_path, sample_count):
        with wave.open(wav_path, "rb") as sound:
            self.assertEqual(sound.getnchannels(), 1)
            self.assertEqual(sound.getsampwidth(), 2)
            self.assertEqual(sound.getframerate(), SAMPLE_RATE)
            self.assertEqual(sound.getnframes(), sample_count)
            samples = struct.unpack("<%dh" % sample_count, sound.readframes(sample_count))
        self.assertEqual(os.path.getsize(wav_path), 44 + 2 * sample_count)
        # Normalised to full scale; the float scaling may fall short of 32767 by one step.
        self.assertIn(max(abs(s) for s in samples), (32766, 32767))

        def soxi(flag):
            return subprocess.run(["soxi", flag, wav_path], capture_output=True, text=True,
                                  check=True).stdout.strip()
        self.assertEqual(soxi("-t"), "wav")
        self.assertEqual(soxi("-r"), str(SAMPLE_RATE))
        self.assertEqual(soxi("-c"), "1")
        self.assertEqual(soxi("-b"), "16")
        self.assertEqual(soxi("-e"), "Signed Integer PCM")
        self.assertEqual(soxi("-s"), str(sample_count))

        probe = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", wav_path],
                               capture_output=True, text=True, check=True)
        stream, = json.loads(probe.stdout)["streams"]
        self.assertEqual(stream["codec_name"], "pcm_s16le")
        self.assertEqual(int(stream["sample_rate"]), SAMPLE_RATE)
        self.assertEqual(stream["channels"], 1)
        self.assertEqual(int(stream["duration_ts"]), sample_count)

    def convert(self, picture, *options):
        result = run(picture, *options)
        self.assertEqual(result.returncode, 0, result.stderr)
        # A photo's many colours reach the slots whose default notes fold back, which are named.
        stderr = "".join(line for line in result.stderr.splitlines(True)
                         if not line.startswith("sonopix-convert: warning: ") or "folded back" not in line)
        self.assertEqual(stderr, "", "nothing but errors and warnings goes to stderr, and no bar off a terminal")
        return result

    def test_the_bundled_example_of_320_pixels_at_5_s_gives_220429_samples(self):
        out = self.path("example.wav")
        result = self.convert(EXAMPLE, "-o", out)
        self.assertEqual(result.stdout, "Wrote %s (220429 samples, 4.998 s)\n" % out)
        self.check_sound(out, 220429)

    def test_a_24_bit_bitmap_converts_with_the_length_its_width_and_duration_give(self):
        cases = [(320, 40, 5.0, 220429), (2, 10, 5.0, 220500), (100, 30, 2.5, expected_samples(100, 2.5))]
        for width, height, duration, samples in cases:
            with self.subTest(width=width, duration=duration):
                picture = self.path("wide%d.bmp" % width)
                write_bmp24(picture, width, height, stripes)
                self.convert(picture, "--duration", str(duration))
                self.check_sound(self.path("wide%d.wav" % width), samples)

    def test_an_8_bit_bitmap_converts_to_the_default_name_beside_it(self):
        picture = self.path("Indexed.BMP")
        palette = [(0, 0, 0), (200, 10, 10), (10, 200, 10), (10, 10, 200), (255, 255, 255)]
        write_bmp8(picture, 64, 48, palette, lambda x, y: (x // 8 + y // 12) % len(palette))
        self.convert(picture, "--duration", "1.5", "--range", "30", "--note-step", "7")
        self.assertEqual(self.files(), ["Indexed.BMP", "Indexed.wav"])
        self.check_sound(self.path("Indexed.wav"), expected_samples(64, 1.5))

    def test_a_typed_duration_is_used_in_single_precision(self):
        # 5.1 s is used as 5.099999904632568 s: 224909 samples, not 224910, which 270 columns
        # share as 832 each (224910 would give 833).
        picture = self.path("p.bmp")
        write_bmp24(picture, 271, 20, stripes)
        self.convert(picture, "--duration", "5.1")
        self.check_sound(self.path("p.wav"), 270 * 832)

    def test_an_existing_sound_is_replaced_and_no_temporary_file_is_left(self):
        picture = self.path("p.bmp")
        write_bmp24(picture, 50, 20, stripes)
        with open(self.path("p.wav"), "wb") as old:
            old.write(b"an older sound")
        self.convert(picture, "--duration", "1")
        self.check_sound(self.path("p.wav"), expected_samples(50, 1.0))
        self.assertEqual(self.files(), ["p.bmp", "p.wav"])

    def test_a_png_decoded_by_the_picture_library_sounds_like_the_same_bitmap(self):
        write_bmp24(self.path("same.bmp"), 120, 36, many_colors(12))
        write_png(self.path("same.png"), 120, 36, many_colors(12))
        self.convert(self.path("same.bmp"), "-o", self.path("from-bmp.wav"))
        self.convert(self.path("same.png"), "-o", self.path("from-png.wav"))
        with open(self.path("from-bmp.wav"), "rb") as a, open(self.path("from-png.wav"), "rb") as b:
            self.assertEqual(a.read(), b.read())


    def test_a_jpeg_made_by_cjpeg_converts_through_the_picture_library(self):
        write_bmp24(self.path("photo.bmp"), 96, 32, stripes)
        with open(self.path("photo.jpg"), "wb") as jpeg:
            subprocess.run(["cjpeg", "-quality", "95", self.path("photo.bmp")], stdout=jpeg, check=True)
        self.convert(self.path("photo.jpg"), "--duration", "2")
        self.check_sound(self.path("photo.wav"), expected_samples(96, 2.0))

    def test_a_damaged_jpeg_converts_with_a_warning_and_one_without_its_end_marker_without(self):
        write_bmp24(self.path("photo.bmp"), 96, 32, stripes)
        jpeg = subprocess.run(["cjpeg", "-quality", "95", self.path("photo.bmp")], capture_output=True,
                              check=True).stdout
        scan = jpeg.rfind(b"\xff\xda")
        middle = scan + (len(jpeg) - scan) // 2
        cases = [
            ("damaged.jpg", jpeg[:middle] + b"\xff\x00" * 6 + jpeg[middle + 12:],
             "sonopix-convert: %s: the JPEG data is damaged (Corrupt JPEG data: "),
            ("unended.jpg", jpeg[:-2], None),
        ]
        for name, data, warning in cases:
            with self.subTest(name):
                with open(self.path(name), "wb") as out:
                    out.write(data)
                result = run(self.path(name), "--duration", "2")
                self.assertEqual(result.returncode, 0, result.stderr)
                # Other warnings (tones above half the sample rate) may follow; one line is the damage's.
                damage = [line for line in result.stderr.splitlines() if "damaged" in line]
                if warning:
                    self.assertEqual(len(damage), 1, result.stderr)
                    self.assertTrue(damage[0].startswith(warning % self.path(name)), result.stderr)
                else:
                    self.assertEqual(damage, [])
                self.check_sound(self.path(name[:-4] + ".wav"), expected_samples(96, 2.0))

    def test_a_photo_stored_sideways_sounds_like_the_same_picture_upright_as_a_bitmap(self):
        # A phone held upright stores its photo turned a quarter anticlockwise (jpegtran) and
        # says so in the EXIF orientation 6 (exiftool); ImageMagick turns it upright for the
        # bitmap. Both must give the same sound, of the upright picture's width.
        write_bmp24(self.path("scene.bmp"), 48, 80, many_colors(20))
        with open(self.path("scene.jpg"), "wb") as jpeg:
            subprocess.run(["cjpeg", "-quality", "90", self.path("scene.bmp")], stdout=jpeg, check=True)
        with open(self.path("photo.jpg"), "wb") as photo:
            subprocess.run(["jpegtran", "-rotate", "270", self.path("scene.jpg")], stdout=photo, check=True)
        subprocess.run(["exiftool", "-q", "-overwrite_original", "-Orientation#=6", self.path("photo.jpg")], check=True)
        subprocess.run(["convert", self.path("photo.jpg"), "-auto-orient", "BMP3:" + self.path("upright.bmp")],
                       check=True)
        self.convert(self.path("photo.jpg"), "-o", self.path("from-photo.wav"), "--duration", "1")
        self.convert(self.path("upright.bmp"), "-o", self.path("from-bitmap.wav"), "--duration", "1")
        self.check_sound(self.path("from-photo.wav"), expected_samples(48, 1.0))
        with open(self.path("from-photo.wav"), "rb") as a, open(self.path("from-bitmap.wav"), "rb") as b:
            self.assertEqual(a.read(), b.read())


class Determinism(Folder):
    def test_the_same_picture_and_settings_give_the_same_file_byte_for_byte(self):
        picture = self.path("p.bmp")
        write_bmp24(picture, 200, 64, many_colors(40))
        options = ["--duration", "3", "--range", "45", "--tone", "2=A4", "--tone", "5=1234.5", "--disable", "7"]
        for name in ("first.wav", "second.wav"):
            result = run(picture, "-o", self.path(name), *options)
            self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.path("first.wav"), "rb") as a, open(self.path("second.wav"), "rb") as b:
            first, second = a.read(), b.read()
        self.assertEqual(len(first), 44 + 2 * expected_samples(200, 3.0))
        self.assertEqual(first, second)

    def test_options_in_another_order_give_the_same_file(self):
        picture = self.path("p.bmp")
        write_bmp24(picture, 80, 32, many_colors(10))
        one = ["--note-step", "3", "--tone", "1=C#5", "--disable", "1", "--disable", "4"]
        other = ["--disable", "4", "--disable", "1", "--tone", "1=C#5", "--note-step", "3"]
        for name, options in (("one.wav", one), ("other.wav", other)):
            result = run(picture, "-o", self.path(name), *options)
            self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.path("one.wav"), "rb") as a, open(self.path("other.wav"), "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_a_slots_tone_sets_the_pitch_of_its_colour_after_the_note_step(self):
        # Two red columns one second apart: slot 0's tone at a steady amplitude for 44100 samples.
        picture = self.path("red.bmp")
        write_bmp24(picture, 2, 1, lambda x, y: (255, 0, 0))
        cases = [([], 16.3516), (["--tone", "0=441"], 441.0), (["--tone", "0=A4", "--note-step", "12"], 440.0),
                 (["--note-step", "12", "--tone", "0=C#5"], 554.365)]
        for options, frequency_hz in cases:
            with self.subTest(options=options):
                out = self.path("red.wav")
                result = run(picture, "--duration", "1", "-o", out, *options)
                self.assertEqual(result.returncode, 0, result.stderr)
                with wave.open(out, "rb") as sound:
                    samples = struct.unpack("<44100h", sound.readframes(44100))
                crossings = sum(1 for a, b in zip(samples, samples[1:]) if (a < 0) != (b < 0))
                self.assertAlmostEqual(crossings / 2, frequency_hz, delta=1.0)

    def test_a_disabled_colour_changes_the_sound(self):
        picture = self.path("p.bmp")
        write_bmp24(picture, 80, 32, stripes)
        for name, options in (("all.wav", []), ("less.wav", ["--disable", "1"])):
            result = run(picture, "-o", self.path(name), *options)
            self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.path("all.wav"), "rb") as a, open(self.path("less.wav"), "rb") as b:
            self.assertNotEqual(a.read(), b.read())


class Palette(Folder):
    LINE = re.compile(r"^[ \d]\d  #[0-9A-F]{6}  \d{1,3}, \d{1,3}, \d{1,3}  (Note [A-G]#?\d+|Freq\. \d+\.\d\d Hz|-disabled-)$")

    def palette(self, picture, *options):
        result = run(picture, "--palette", *options)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.splitlines()

    def test_the_palette_lists_the_colours_in_ascending_value_with_their_tones(self):
        picture = self.path("rgb.bmp")
        write_bmp24(picture, 64, 16, stripes)
        self.assertEqual(self.palette(picture), [
            "Sonopix: rgb.bmp [3 colors]",
            " 0  #FF0000  255, 0, 0  Note C0",
            " 1  #00FF00  0, 255, 0  Note F#0",
            " 2  #0000FF  0, 0, 255  Note C1",
        ])
        self.assertEqual(self.files(), ["rgb.bmp"], "the palette converts nothing")

    def test_tones_and_disabled_slots_show_after_the_note_step(self):
        picture = self.path("rgb.bmp")
        write_bmp24(picture, 64, 16, stripes)
        lines = self.palette(picture, "--disable", "2", "--tone", "1=441.5", "--tone", "2=A4", "--note-step", "12")
        self.assertEqual(lines[1:], [
            " 0  #FF0000  255, 0, 0  Note C0",
            " 1  #00FF00  0, 255, 0  Freq. 441.50 Hz",
            " 2  #0000FF  0, 0, 255  -disabled-",
        ])

    def test_the_bundled_example_lists_one_line_per_counted_colour(self):
        lines = self.palette(EXAMPLE)
        caption = re.fullmatch(r"Sonopix: example\.bmp \[(\d+) colors\]", lines[0])
        self.assertIsNotNone(caption, lines[0])
        count = int(caption.group(1))
        self.assertTrue(0 < count <= 32)
        self.assertEqual(len(lines), 1 + count)
        for index, line in enumerate(lines[1:]):
            self.assertRegex(line, self.LINE)
            self.assertEqual(int(line[:2]), index)

    def test_without_downgrade_the_caption_counts_all_colours_and_32_are_listed(self):
        picture = self.path("many.bmp")
        write_bmp24(picture, 90, 30, many_colors(40))
        lines = self.palette(picture, "--no-downgrade")
        self.assertEqual(lines[0], "Sonopix: many.bmp [40 colors]")
        self.assertEqual(len(lines), 1 + 32)
        downgraded = self.palette(picture)
        count = int(re.fullmatch(r"Sonopix: many\.bmp \[(\d+) colors\]", downgraded[0]).group(1))
        self.assertLessEqual(count, 32)
        self.assertEqual(len(downgraded), 1 + count)

    def test_a_png_lists_the_same_palette_as_the_same_bitmap(self):
        write_bmp24(self.path("same.bmp"), 60, 20, many_colors(36))
        write_png(self.path("same.png"), 60, 20, many_colors(36))
        from_bmp = self.palette(self.path("same.bmp"))
        from_png = self.palette(self.path("same.png"))
        self.assertEqual(from_png[0], from_bmp[0].replace("same.bmp", "same.png"))
        self.assertEqual(from_png[1:], from_bmp[1:])


class BadInput(Folder):
    """Bad input gets a message on stderr and a non-zero exit, and leaves no output file."""

    def setUp(self):
        super().setUp()
        self.picture = self.path("good.bmp")
        write_bmp24(self.picture, 40, 10, stripes)

    def check_refused(self, arguments, exit_code, message_part):
        before = self.files()
        result = run(*arguments)
        self.assertEqual(result.returncode, exit_code, result.stderr)
        self.assertTrue(result.stderr.startswith("sonopix-convert: "), result.stderr)
        self.assertIn(message_part, result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertEqual(self.files(), before, "nothing is written or left behind")

    def test_bad_option_values_are_refused_before_anything_is_read(self):
        cases = [
            (["--duration", "abc"], "'abc'"),
            (["--duration", "5s"], "'5s'"),
            (["--duration", "-1"], "greater than 0"),
            (["--duration", "0"], "greater than 0"),
            (["--range", "x"], "--range"),
            (["--range", "2000"], "0 to 1000"),
            (["--note-step", "1.5"], "--note-step"),
            (["--note-step", "40"], "-12 to 12"),
            (["--tone", "3=H4"], "'3=H4'"),
            (["--tone", "32=A4"], "'32=A4'"),
            (["--tone", "3=30000"], "'3=30000'"),
            (["--disable", "40"], "0 to 31"),
            (["--volume", "3"], "unknown option"),
            (["-o"], "needs a value"),
        ]
        for options, message in cases:
            with self.subTest(options=options):
                self.check_refused([self.picture, *options], 2, message)
        self.check_refused([], 2, "no picture")

    def test_pictures_that_cannot_be_read_are_refused(self):
        with open(self.path("text.bmp"), "w") as text:
            text.write("this is no bitmap\n")
        with open(self.path("truncated.bmp"), "wb") as truncated, open(self.picture, "rb") as good:
            truncated.write(good.read()[:200])
        with open(self.path("text.png"), "w") as text:
            text.write("this is no picture\n")
        open(self.path("empty.jpg"), "wb").close()
        os.mkdir(self.path("folder.bmp"))
        cases = [
            ("missing.bmp", "No such file"),
            ("missing.png", "No such file"),
            ("folder.bmp", "is a directory"),
            ("text.bmp", "text.bmp: "),
            ("truncated.bmp", "truncated.bmp: "),
            ("text.png", "could not decode"),
            ("empty.jpg", "could not decode"),
        ]
        for name, message in cases:
            with self.subTest(picture=name):
                self.check_refused([self.path(name)], 1, message)
                self.check_refused([self.path(name), "--palette"], 1, message)

    def test_a_picture_the_library_refuses_is_reported_with_its_reason(self):
        write_png(self.path("whole.png"), 40, 20, stripes)
        with open(self.path("whole.png"), "rb") as whole, open(self.path("cut.png"), "wb") as cut:
            cut.write(whole.read()[:60])
        cases = [
            ("cut.png", "cut.png: the picture library could not decode this file: "
                        "the file ends before its picture data does"),
            ("text.gif", "text.gif: the picture library could not decode this file: it is no picture of a kind"),
        ]
        with open(self.path("text.gif"), "w") as text:
            text.write("this is no picture\n")
        for name, message in cases:
            with self.subTest(picture=name):
                self.check_refused([self.path(name)], 1, message)

    def test_a_picture_narrower_than_2_pixels_is_refused_by_the_conversion(self):
        narrow = self.path("narrow.bmp")
        write_bmp24(narrow, 1, 10, stripes)
        self.check_refused([narrow], 1, "sonopix-convert: ")

    def test_a_sound_too_long_for_a_sample_count_is_refused(self):
        self.check_refused([self.picture, "--duration", "100000"], 1, "sonopix-convert: ")

    def test_an_output_that_cannot_be_written_is_refused_before_converting(self):
        self.check_refused([self.picture, "-o", self.path("missing/out.wav")], 1, "missing/out.wav")
        self.check_refused([self.picture, "-o", self.folder], 1, "is a directory")

    def test_the_picture_is_never_overwritten_by_its_sound(self):
        with open(self.picture, "rb") as before:
            picture_bytes = before.read()
        self.check_refused([self.picture, "-o", self.picture], 1, "the picture itself")
        with open(self.picture, "rb") as after:
            self.assertEqual(after.read(), picture_bytes)

    def test_no_output_is_named_like_an_input_or_another_output_on_any_path(self):
        mapping = self.path("sea.toml")
        self.assertEqual(run(self.picture, "--palette", "--save-mapping", mapping).returncode, 0)
        existing = {}
        for name in self.files():
            with open(self.path(name), "rb") as before:
                existing[name] = before.read()
        picture_by_another_name = os.path.join(self.folder, ".", "sub", "..", "good.bmp")
        os.mkdir(self.path("sub"))
        existing["sub"] = None
        cases = [
            ("the palette's mapping over the picture", ["--palette", "--save-mapping", self.picture],
             "is the picture itself"),
            ("the palette's mapping over the picture, by another name",
             ["--palette", "--save-mapping", picture_by_another_name], "is the picture itself"),
            ("the sound over the mapping it reads", ["--mapping", mapping, "-o", mapping],
             "is the tone mapping itself (--mapping)"),
            ("the saved mapping over the mapping it reads", ["--mapping", mapping, "--save-mapping", mapping],
             "is the tone mapping itself (--mapping)"),
            ("the sound and the MIDI file", ["-o", self.path("same.mid"), "--midi", self.path("same.mid")],
             "is named by both -o and --midi"),
            ("the MIDI file and the saved mapping", ["--midi", self.path("x.mid"), "--save-mapping", self.path("x.mid")],
             "is named by both --midi and --save-mapping"),
            ("the sound and the saved mapping", ["-o", self.path("x.wav"), "--save-mapping", self.path("x.wav")],
             "is named by both -o and --save-mapping"),
        ]
        for name, options, message in cases:
            with self.subTest(name):
                self.check_refused([self.picture, *options], 1, message)
                for kept, content in existing.items():
                    if content is not None:
                        with open(self.path(kept), "rb") as after:
                            self.assertEqual(after.read(), content, kept)

    def test_a_link_to_a_file_not_yet_there_writes_that_file(self):
        os.symlink("made/take.wav", self.path("link.wav"))
        os.mkdir(self.path("made"))
        result = run(self.picture, "-o", self.path("link.wav"), "--duration", "0.2")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.islink(self.path("link.wav")))
        with wave.open(self.path("made/take.wav"), "rb") as sound:
            self.assertEqual(sound.getnframes(), expected_samples(40, 0.2))
        self.assertEqual(sorted(os.listdir(self.path("made"))), ["take.wav"])

    def test_a_failed_conversion_keeps_an_earlier_sound_of_the_same_name(self):
        narrow = self.path("narrow.bmp")
        write_bmp24(narrow, 1, 10, stripes)
        with open(self.path("narrow.wav"), "wb") as old:
            old.write(b"an older sound")
        self.check_refused([narrow], 1, "sonopix-convert: ")
        with open(self.path("narrow.wav"), "rb") as kept:
            self.assertEqual(kept.read(), b"an older sound")

    def test_without_the_picture_library_a_png_is_reported_as_not_decoded(self):
        alone = self.path("sonopix-convert")
        write_without_runpath(PROGRAM, alone)
        png = self.path("p.png")
        write_png(png, 20, 10, stripes)
        before = self.files()
        result = subprocess.run([alone, png], capture_output=True, text=True, timeout=60,
                                env={k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"})
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("could not decode", result.stderr)
        self.assertEqual(self.files(), before)


def write_without_runpath(program, copy):
    """A copy of the program whose RUNPATH names a folder that does not exist, so that it finds
    no picture library (the string is overwritten in place, keeping its length)."""
    dynamic = subprocess.run(["readelf", "-d", program], capture_output=True, text=True, check=True).stdout
    runpath = re.search(r"Library r(?:un)?path: \[(.*)\]", dynamic).group(1).encode()
    with open(program, "rb") as original:
        data = original.read()
    nowhere = b"/" + b"x" * (len(runpath) - 1)
    with open(copy, "wb") as out:
        out.write(data.replace(runpath + b"\0", nowhere + b"\0"))
    os.chmod(copy, 0o755)


class Interrupt(Folder):
    """Ctrl-C during a long conversion stops it after the current column and still writes the file."""

    WIDTH = 2001
    # Long enough that the progress bar (shown after 300 ms) appears well before the end even on
    # a fast machine: the job runs on one core, where 1800 s of 32 tones take over a second.
    DURATION = 1800

    def test_ctrl_c_after_the_progress_has_started_writes_a_full_length_file_silent_at_the_end(self):
        picture = self.path("long.bmp")
        write_bmp24(picture, self.WIDTH, 32, many_colors(32))
        out = self.path("long.wav")
        # The program's stderr is a terminal, so it shows its progress bar there.
        controller, terminal = pty.openpty()
        one_core = {min(os.sched_getaffinity(0))}
        process = subprocess.Popen([PROGRAM, picture, "-o", out, "--duration", str(self.DURATION)],
                                   stdout=subprocess.PIPE, stderr=terminal, text=True,
                                   preexec_fn=lambda: os.sched_setaffinity(0, one_core))
        os.close(terminal)
        seen = self.read_until(controller, b"Converting [", process)
        self.assertIn(b"Converting [", seen, "the progress bar shows on a terminal")
        process.send_signal(signal.SIGINT)
        stdout, _ = process.communicate(timeout=120)
        seen += self.read_rest(controller)
        os.close(controller)

        self.assertEqual(process.returncode, 130, seen)
        stopped = re.search(r"sonopix-convert: stopped at column (\d+) of 2001", seen.decode())
        self.assertIsNotNone(stopped, seen)
        columns_begun = int(stopped.group(1))
        self.assertLess(columns_begun, self.WIDTH)
        samples = expected_samples(self.WIDTH, self.DURATION)
        self.assertEqual(stdout, "Wrote %s (%d samples, %.3f s)\n" % (out, samples, self.DURATION))
        self.assertEqual(self.files(), ["long.bmp", "long.wav"])
        with wave.open(out, "rb") as sound:
            self.assertEqual(sound.getnframes(), samples)
            data = sound.readframes(samples)
        # Column 0 only sets the starting amplitudes; every later column fills one block.
        converted = 2 * max(columns_begun - 1, 0) * (samples // (self.WIDTH - 1))
        if columns_begun >= 2:
            self.assertNotEqual(data[:converted], bytes(converted), "the columns converted sound")
        self.assertTrue(data[converted:] == bytes(len(data) - converted), "the columns not reached are silent")

    def test_a_named_pipe_that_nobody_reads_is_refused_at_once(self):
        picture = self.path("bands.bmp")
        write_bmp24(picture, 40, 10, stripes)
        fifo = self.path("pipe.wav")
        os.mkfifo(fifo)
        result = subprocess.run([PROGRAM, picture, "-o", fifo, "--duration", "1"], capture_output=True, text=True,
                                timeout=30)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("Can not create %s: No such device or address" % fifo, result.stderr)

    def test_a_second_ctrl_c_ends_a_save_that_cannot_finish(self):
        """A reader that opened the pipe and never reads blocks the save once the pipe is full."""
        picture = self.path("bands.bmp")
        write_bmp24(picture, 40, 10, stripes)
        fifo = self.path("pipe.wav")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        process = subprocess.Popen([PROGRAM, picture, "-o", fifo, "--duration", "10"], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        # The save has begun once the pipe holds bytes; it then waits for room that never comes.
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not select.select([reader], [], [], 0.05)[0]:
            pass
        time.sleep(0.2)
        self.assertIsNone(process.poll(), "the save waits for the pipe")
        process.send_signal(signal.SIGTERM)
        process.send_signal(signal.SIGINT)
        time.sleep(0.2)
        self.assertIsNone(process.poll(), "signals are held back while the file is written")
        started = time.monotonic()
        process.send_signal(signal.SIGINT)
        process.communicate(timeout=10)
        self.assertLess(time.monotonic() - started, 2.0)
        self.assertEqual(process.returncode, 130)

    def test_killed_at_random_moments_an_output_is_old_or_whole_and_nothing_is_left(self):
        picture = self.path("bands.bmp")
        write_bmp24(picture, 400, 32, many_colors(32))
        out = self.path("bands.wav")
        samples = expected_samples(400, 240)
        earlier = b"an earlier sound"
        random_moments = random.Random(22)
        outcomes = set()
        for attempt in range(24):
            with self.subTest(attempt=attempt):
                with open(out, "wb") as old:
                    old.write(earlier)
                which = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)[attempt % 3]
                process = subprocess.Popen([PROGRAM, picture, "-o", out, "--duration", "240"],
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(random_moments.uniform(0.0, 1.2))
                process.send_signal(which)
                process.wait(timeout=120)
                self.assertEqual(self.files(), ["bands.bmp", "bands.wav"], "no temporary file is left")
                with open(out, "rb") as written:
                    head = written.read(len(earlier))
                if head == earlier:
                    outcomes.add("old")
                    self.assertEqual(os.path.getsize(out), len(earlier))
                    continue
                outcomes.add("new")
                self.assertEqual(os.path.getsize(out), 44 + 2 * samples)
                with wave.open(out, "rb") as sound:
                    self.assertEqual(sound.getnframes(), samples)
        self.assertEqual(outcomes, {"old", "new"}, "the moments fell both before and after the save began")

    @staticmethod
    def read_until(descriptor, wanted, process, timeout_s=120):
        seen = b""
        deadline = time.monotonic() + timeout_s
        while wanted not in seen and time.monotonic() < deadline and process.poll() is None:
            ready, _, _ = select.select([descriptor], [], [], 0.1)
            if ready:
                try:
                    seen += os.read(descriptor, 4096)
                except OSError:
                    break
        return seen

    @staticmethod
    def read_rest(descriptor):
        seen = b""
        while select.select([descriptor], [], [], 0.1)[0]:
            try:
                chunk = os.read(descriptor, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        return seen


def wav_bytes(channels, rate, bits, data, after=b""):
    """A PCM WAV file as Save writes it, with further chunks after the data if given."""
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data + after
    return b"RIFF" + struct.pack("<I", len(body)) + body


class SoundInfo(Folder):
    """--sound-info prints what File > Open sound loads, or why it refuses the file."""

    def make(self, name, command=None, data=None):
        path = self.path(name)
        if command:
            subprocess.run(command.replace("OUT", path), shell=True, check=True)
        else:
            with open(path, "wb") as out:
                out.write(data)
        return path

    def test_files_of_every_container_report_what_loads(self):
        sine = "sox -n -r 8000 -b 16 -c 2 OUT synth 0.5 sine 440 sine 1000"
        empty_list = b"LIST" + struct.pack("<I", 12) + b"INFOISFT" + struct.pack("<I", 0)
        cases = [
            ("stereo, left by default", "two.wav", sine, None, [],
             "RIFF WAVE, 16-bit PCM", "8000 Hz", "2 (the left one loads)", 16, 4000, "0.500 s"),
            ("stereo, right asked for", "two.wav", sine, None, ["--channel", "right"],
             "RIFF WAVE, 16-bit PCM", "8000 Hz", "2 (the right one loads)", 16, 4000, "0.500 s"),
            ("big-endian RIFX from sox", "big.wav", "sox -n -B -r 22050 -b 16 -c 1 OUT synth 1 sine 440", None, [],
             "RIFX (big-endian) WAVE, 16-bit PCM", "22050 Hz", "1", 16, 22050, "1.000 s"),
            ("RF64 from ffmpeg", "long.wave",
             "ffmpeg -v error -y -f lavfi -i sine=f=440:d=2 -ar 44100 -rf64 always -f wav OUT", None, [],
             "RF64 WAVE, 16-bit PCM", "44100 Hz", "1", 16, 88200, "2.000 s"),
            ("sox writing to a pipe: the data as far as the file holds it", "piped.wav",
             "sox -V1 -n -r 8000 -b 8 -c 1 -t wav - synth 0.25 sine 440 | cat > OUT", None, [],
             "RIFF WAVE, 8-bit PCM", "8000 Hz", "1", 8, 2000, "0.250 s"),
            ("a saved sound of no samples", "empty.wav", None, wav_bytes(1, 44100, 16, b""), [],
             "RIFF WAVE, 16-bit PCM", "44100 Hz", "1", 16, 0, "0.000 s"),
            ("an empty data chunk before a LIST chunk", "list.wav", None,
             wav_bytes(1, 44100, 16, b"", empty_list), [], "RIFF WAVE, 16-bit PCM", "44100 Hz", "1", 16, 0,
             "0.000 s"),
        ]
        for name, file, command, data, options, kind, rate, channels, bits, samples, duration in cases:
            with self.subTest(name):
                path = self.make(file, command, data)
                result = run("--sound-info", path, *options)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertEqual(result.stdout,
                                 "%s: %s\nrate: %s\nchannels: %s\nbits: %d\nsamples: %d\nduration: %s\n"
                                 % (path, kind, rate, channels, bits, samples, duration))

    def test_refused_files_say_why_and_exit_1(self):
        cases = [
            ("a missing file", "missing.wav", None, None, "Can not load {}: No such file or directory"),
            ("a sample rate of 0", "zero.wav", None, wav_bytes(1, 0, 16, b"\1\0\2\0"),
             "{}: Strange kind of data! The sample rate is 0."),
            ("A-law from sox", "alaw.wav", "sox -n -r 8000 -c 1 -e a-law OUT synth 0.1 sine 440", None,
             "{}: Strange kind of data! The samples are A-law, not integer PCM."),
            ("24 bits from sox", "deep.wav", "sox -n -r 8000 -c 1 -b 24 OUT synth 0.1 sine 440", None,
             "{}: Strange kind of data! The samples have 24 bits; 8 and 9 to 16 bits load."),
            ("a picture named as a sound", "picture.wav", None, b"BM" + bytes(60),
             "Can not load {}: it is no WAV file (it does not start with a RIFF WAVE header)"),
            ("a name File > Open sound does not open", "song.mp3", None, wav_bytes(1, 8000, 16, b"\0\0"),
             "{}: File > Open sound opens names ending in .wav or .wave"),
        ]
        for name, file, command, data, message in cases:
            with self.subTest(name):
                path = self.path(file) if command is None and data is None else self.make(file, command, data)
                result = run("--sound-info", path)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(result.stderr, "sonopix-convert: " + message.format(path) + "\n")

    def test_the_options_that_do_not_go_with_it_are_refused(self):
        cases = [
            (["--sound-info", "a.wav", "--channel", "middle"], "--channel 'middle' is not left or right"),
            (["sea.bmp", "--channel", "left"], "--channel goes with --sound-info FILE"),
            (["--sound-info", "a.wav", "sea.bmp"], "--sound-info reads a sound, not a picture"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                result = run(*arguments, cwd=self.folder)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr)


class MissingLibraries(Folder):
    """The libraries opened when a job first needs them: without one, the jobs that need it fail
    with one line that names it, the exit status of a file not written and nothing left behind,
    and every other job runs as before. SONOPIX_TEST_MISSING_MODULES makes them missing, since a
    system library cannot be taken away from one process otherwise."""

    CODECS = ["libsndfile.so.1", "libsoxr.so.0", "libmp3lame.so.0", "libopus.so.0", "libogg.so.0"]

    def setUp(self):
        super().setUp()
        self.picture = self.path("good.bmp")
        write_bmp24(self.picture, 40, 10, stripes)

    def run_without(self, modules, *arguments, output=None):
        environment = dict(os.environ, SONOPIX_TEST_MISSING_MODULES=":".join(modules))
        environment.update(output or {})
        return subprocess.run([PROGRAM, *arguments], capture_output=True, text=True, cwd=self.folder,
                              env=environment, timeout=120)

    def test_a_job_that_needs_a_missing_library_fails_with_one_line_naming_it(self):
        heif = self.path("good.heic")
        png = self.path("good.png")
        write_png(png, 40, 10, stripes)
        subprocess.run(["heif-enc", "-q", "90", png, "-o", heif], capture_output=True, check=True)
        os.remove(png)
        cases = [
            # missing, arguments, the sound output asked for, the line
            (["libsndfile.so.1"], ["-o", "s.flac"], None, "s.flac: cannot write FLAC: libsndfile.so.1 cannot be loaded"),
            (["libsndfile.so.1"], ["-o", "s.ogg"], None,
             "s.ogg: cannot write Ogg Vorbis: libsndfile.so.1 cannot be loaded"),
            (["libsndfile.so.1"], ["-o", "s.wav", "--bits", "24"], None,
             "cannot write 24-bit WAV: libsndfile.so.1 cannot be loaded"),
            (["libsoxr.so.0"], ["-o", "s.opus"], None, "s.opus: cannot write Ogg Opus: libsoxr.so.0 cannot be loaded"),
            (["libmp3lame.so.0"], ["-o", "s.mp3"], None, "s.mp3: cannot write MP3: libmp3lame.so.0 cannot be loaded"),
            (self.CODECS, ["-o", "s.wav", "--stems", "stems"], None,
             "cannot write 16-bit WAV: libsndfile.so.1 cannot be loaded"),
            (["libheif.so.1"], [heif, "-o", "h.wav"], None, "the HEIF library (libheif) cannot be loaded"),
            # The sound is written before it plays: the files are kept, only the playing fails.
            (["libpulse.so.0"], ["-o", "s.wav", "--play"], {"SONOPIX_AUDIO": "pulse"},
             "the sound server's client library (libpulse) cannot be loaded"),
            (["libpulse.so.0", "libasound.so.2"], ["-o", "s.wav", "--play"], None,
             "ALSA's library (libasound) cannot be loaded"),
        ]
        for missing, arguments, output, line in cases:
            with self.subTest(missing=missing, arguments=arguments):
                before = self.files()
                if not arguments[0].endswith(".heic"):
                    arguments = [self.picture, *arguments]
                result = self.run_without(missing, *arguments, "--duration", "0.5", output=output)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(line, result.stderr)
                if "--play" in arguments:
                    self.assertEqual(sorted(set(self.files()) - set(before)), ["s.wav"])
                    os.remove(self.path("s.wav"))
                    continue
                if "--stems" in arguments:
                    self.assertIn("s.wav", self.files(), "the sound comes first, then its stems")
                    shutil.rmtree(self.path("stems"))
                    os.remove(self.path("s.wav"))
                else:
                    self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                    self.assertTrue(result.stderr.startswith("sonopix-convert: "), result.stderr)
                self.assertEqual(self.files(), before, "nothing is written or left behind")

    def test_jobs_that_need_no_codec_run_without_them_as_before(self):
        reference = run(self.picture, "-o", self.path("with.wav"), "--midi", self.path("with.mid"))
        self.assertEqual(reference.returncode, 0, reference.stderr)
        cases = [
            ["-o", "without.wav", "--midi", "without.mid"],
            ["--palette"],
            ["--version"],
            ["--help"],
            ["--sound-info", "with.wav"],
        ]
        for arguments in cases:
            with self.subTest(arguments=arguments):
                if arguments[0].startswith("-o") or arguments[0] == "--palette":
                    arguments = [self.picture, *arguments]
                result = self.run_without(self.CODECS, *arguments)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertEqual(result.stdout, run(*arguments, cwd=self.folder).stdout)
        for kind in ("wav", "mid"):
            with open(self.path("with." + kind), "rb") as made, open(self.path("without." + kind), "rb") as alone:
                self.assertEqual(made.read(), alone.read(), kind)

    def test_without_libogg_or_libopus_opus_files_are_checked_through_libsndfile(self):
        for missing in (["libopus.so.0"], ["libogg.so.0"]):
            with self.subTest(missing=missing):
                result = self.run_without(missing, self.picture, "-o", "s.opus", "--duration", "1")
                self.assertEqual(result.returncode, 0, result.stderr)
                probe = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", self.path("s.opus")],
                                       capture_output=True, text=True, check=True)
                stream, = json.loads(probe.stdout)["streams"]
                self.assertEqual(stream["codec_name"], "opus")


class Help(unittest.TestCase):
    def test_help_explains_the_mapping_and_names_every_option(self):
        result = run("--help")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, "")
        for part in ("columns are time", "rows are", "loudness", "colour is", "Slots are numbered 0 to 31",
                     "-o", "--duration", "--range", "--note-step", "--no-downgrade", "--tone", "--disable",
                     "--palette", "Ctrl-C"):
            self.assertIn(part, result.stdout)

    def test_version_prints_the_name_and_version_and_needs_no_picture(self):
        for arguments in (["--version"], ["--version", "missing.bmp", "--duration", "abc"]):
            with self.subTest(arguments=arguments):
                result = run(*arguments)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, "")
                self.assertRegex(result.stdout, r"\Asonopix-convert \d+\.\d+\.\d+\n\Z")


if __name__ == "__main__":
    PROGRAM, EXAMPLE = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]])
