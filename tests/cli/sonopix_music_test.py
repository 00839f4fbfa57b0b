"""End-to-end tests of sonopix-convert's musical tools: scales, tone mappings, stems, MIDI files
and the sound file formats. The files it writes are read back by independent tools: mido parses
the MIDI files and fluidsynth renders them with the General MIDI sound font, ffmpeg and sox decode
the sound files, numpy does the sums.

Run as: sonopix_music_test.py PROGRAM EXAMPLE_BMP SOUNDFONT [unittest arguments]
"""

import glob
import hashlib
import json
import math
import os
import random
import re
import shutil
import signal
import subprocess
import time
import sys
import unittest
import wave

import mido
import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sonopix_convert_test import Folder, expected_samples, many_colors, write_bmp24  # noqa: E402

PROGRAM = None
EXAMPLE = None
SOUNDFONT = None

SAMPLE_RATE = 44100
NOTE_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
RED, GREEN, BLUE, YELLOW, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (255, 255, 255)


def run(*arguments):
    return subprocess.run([PROGRAM, *arguments], capture_output=True, text=True, timeout=300)


def note_name(note):
    return "%s%d" % (NOTE_NAMES[note % 12], note // 12)


def note_of(text):
    """'A4' -> 57, as the program numbers notes from C0."""
    name, octave = re.fullmatch(r"([A-G]#?)(-?\d+)", text).groups()
    return NOTE_NAMES.index(name) + 12 * int(octave)


def read_wav16(path):
    with wave.open(path, "rb") as sound:
        return numpy.frombuffer(sound.readframes(sound.getnframes()), dtype="<i2")


def decode(path, sample_format="s16le", rate=None):
    """The samples that ffmpeg decodes from a file, mono."""
    command = ["ffmpeg", "-v", "error", "-i", path, "-ac", "1"]
    if rate:
        command += ["-ar", str(rate)]
    raw = subprocess.run(command + ["-f", sample_format, "-"], capture_output=True, check=True).stdout
    return numpy.frombuffer(raw, dtype="<i2" if sample_format == "s16le" else "<f4")


def envelope(samples, window=2205):
    count = len(samples) // window
    blocks = samples[:count * window].astype(numpy.float64).reshape(count, window)
    return numpy.sqrt((blocks ** 2).mean(axis=1))


def palette(*options):
    """The palette listing's lines as (slot, '#RRGGBB', label)."""
    result = run(*options, "--palette")
    assert result.returncode == 0, result.stderr
    rows = []
    for line in result.stdout.splitlines()[1:]:
        slot, color, rest = line.split(None, 2)
        rows.append((int(slot), color, rest.split("  ")[-1]))
    return rows


class Scales(Folder):
    """--scale gives the slots the notes of a scale from --lowest up, folding back past --highest."""

    def setUp(self):
        super().setUp()
        self.picture = self.path("many.bmp")
        write_bmp24(self.picture, 64, 32, many_colors(32))

    def test_a_minor_pentatonic_from_a2_fills_the_32_slots_with_its_notes(self):
        labels = [label for _, _, label in palette(self.picture, "--scale", "A minor pentatonic", "--lowest", "A2")]
        self.assertEqual(len(labels), 32)
        expected = []
        note = note_of("A2")
        while len(expected) < 32:
            if (note - 9) % 12 in (0, 3, 5, 7, 10):
                expected.append("Note " + note_name(note))
            note += 1
        self.assertEqual(labels, expected)
        self.assertEqual(labels[:8], ["Note A2", "Note C3", "Note D3", "Note E3", "Note G3", "Note A3",
                                      "Note C4", "Note D4"])

    def test_notes_past_the_highest_fold_back_and_tones_and_disabled_slots_still_apply_after(self):
        labels = [label for _, _, label in palette(self.picture, "--scale", "d minor pentatonic", "--lowest", "D3",
                                                   "--highest", "D4", "--tone", "2=A4", "--disable", "3")]
        self.assertEqual(labels[:9], ["Note D3", "Note F3", "Note A4", "-disabled-", "Note C4", "Note D4",
                                      "Note F3", "Note G3", "Note A3"])
        for label in labels:
            if label.startswith("Note ") and label != "Note A4":
                self.assertLessEqual(note_of(label[5:]), note_of("D4"))

    def test_bad_scales_are_refused_with_the_known_names_and_nothing_is_written(self):
        cases = [
            (["--scale", "H major", "--lowest", "C3"], "'H major' is no scale"),
            (["--scale", "C majestic", "--lowest", "C3"], "minor pentatonic, blues, whole tone"),
            (["--scale", "C major"], "--scale needs --lowest"),
            (["--scale", "C major", "--lowest", "C3", "--note-step", "6"], "takes the place of --note-step"),
            (["--lowest", "C3"], "go with --scale"),
            (["--scale", "C major", "--lowest", "C10"], "octave 0 to 9"),
            (["--scale", "C major", "--lowest", "C4", "--highest", "B3"], "--highest B3 lies less than 11 semitones above --lowest C4"),
            (["--scale", "C major", "--lowest", "Bb3", "--highest", "G4"], "give --highest A4 or higher"),
        ]
        for options, message in cases:
            with self.subTest(options=options):
                result = run(self.picture, "-o", self.path("out.wav"), *options)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr)
                self.assertEqual(self.files(), ["many.bmp"])
        listing = run(self.picture, "--scale", "C majestic", "--lowest", "C3").stderr
        for kind in ("chromatic", "major", "natural minor", "harmonic minor", "dorian", "phrygian", "lydian",
                     "mixolydian", "aeolian", "locrian", "major pentatonic", "blues", "whole tone"):
            self.assertIn(kind, listing)


class Mappings(Folder):
    """A mapping keeps the tones of the 32 slots; loaded by colour it keeps a series of pictures in tune."""

    def setUp(self):
        super().setUp()
        # Two pictures that share green and blue; sorted by value they sit in other slots.
        self.first = self.path("first.bmp")
        self.second = self.path("second.bmp")
        write_bmp24(self.first, 30, 6, lambda x, y: [RED, GREEN, BLUE][x // 10])
        write_bmp24(self.second, 30, 6, lambda x, y: [GREEN, BLUE, YELLOW, WHITE][x * 4 // 30])
        self.mapping = self.path("tones.toml")

    def save_first(self):
        result = run(self.first, "--palette", "--scale", "C major", "--lowest", "C4", "--tone", "1=441.5",
                     "--disable", "2", "--save-mapping", self.mapping)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Wrote " + self.mapping, result.stdout)
        return {color: label for _, color, label in palette(self.first, "--scale", "C major", "--lowest", "C4",
                                                            "--tone", "1=441.5", "--disable", "2")}

    def test_loaded_by_colour_the_shared_colours_take_their_tones_and_the_others_keep_theirs(self):
        first = self.save_first()
        plain = palette(self.second)
        second = palette(self.second, "--mapping", self.mapping, "--by-colour")
        self.assertEqual([color for _, color, _ in second], [color for _, color, _ in plain])
        for (slot, color, label), (_, _, plain_label) in zip(second, plain):
            with self.subTest(color=color):
                self.assertEqual(label, first.get(color, plain_label))
        shared = [label for _, color, label in second if color in first]
        self.assertEqual(len(shared), 2)
        self.assertIn("Freq. 441.50 Hz", shared)
        self.assertIn("-disabled-", shared)

    def test_loaded_by_slot_every_slot_takes_its_tone_and_a_saved_mapping_saves_again_the_same(self):
        self.save_first()
        by_slot = palette(self.second, "--mapping", self.mapping)
        self.assertEqual([label for _, _, label in by_slot], ["Note C4", "Freq. 441.50 Hz", "-disabled-", "Note F4"])
        again = self.path("again.toml")
        result = run(self.first, "--palette", "--mapping", self.mapping, "--save-mapping", again)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.mapping) as one, open(again) as other:
            self.assertEqual(one.read(), other.read())
        # The sound of a picture with its own mapping is the sound it had.
        run(self.first, "-o", self.path("a.wav"), "--scale", "C major", "--lowest", "C4", "--tone", "1=441.5",
            "--disable", "2")
        run(self.first, "-o", self.path("b.wav"), "--mapping", self.mapping)
        self.assertTrue(numpy.array_equal(read_wav16(self.path("a.wav")), read_wav16(self.path("b.wav"))))

    def test_a_damaged_or_foreign_mapping_is_refused_with_its_line_and_reason_and_nothing_is_written(self):
        self.save_first()
        with open(self.mapping) as file:
            good = file.read()
        with open(self.first, "rb") as file:
            picture = file.read().decode("latin-1")
        cases = [
            ("a foreign file", "[server]\nport = 80\n", 1, "not a Sonopix tone mapping"),
            ("a picture", picture, 1, ""),
            ("a bad note", good.replace('note = "E4"', 'note = "H4"'), None, "slot 2: the note is not"),
            ("a cut file", good[:good.index("[[slot]]\nindex = 20")], None, "slot 20 is missing"),
        ]
        for what, text, line, reason in cases:
            with self.subTest(what):
                bad = self.path("bad.toml")
                with open(bad, "w", encoding="latin-1") as file:
                    file.write(text)
                if line is None:
                    line = text[:text.index('"H4"')].count("\n") + 1 if "H4" in text else \
                        text[:text.index("[[slot]]")].count("\n") + 1
                result = run(self.second, "-o", self.path("out.wav"), "--mapping", bad, "--midi",
                             self.path("out.mid"), "--save-mapping", self.path("new.toml"))
                self.assertEqual(result.returncode, 1)
                self.assertIn("%s: line %d: %s" % (bad, line, reason), result.stderr)
                self.assertEqual(self.files(), ["bad.toml", "first.bmp", "second.bmp", "tones.toml"])
        result = run(self.second, "--mapping", self.path("none.toml"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("none.toml: cannot read", result.stderr)
        self.assertEqual(run(self.second, "--by-colour").returncode, 2)


class ShortMappings(Folder):
    """A short file of colours and their tones, given by colour."""

    def test_a_short_file_gives_its_colours_their_tones_and_is_refused_by_slot(self):
        picture = self.path("three.bmp")
        write_bmp24(picture, 30, 6, lambda x, y: [RED, GREEN, BLUE][x // 10])
        short = self.path("short.toml")
        with open(short, "w") as file:
            file.write('kind = "sonopix tone mapping"\nversion = 1\n\n[colors]\n'
                       '"#00FF00" = "Bb3"\n"#ff0000" = 441.5\n"#123456" = "C4"\n')
        plain = palette(picture)
        labels = {color: label for _, color, label in palette(picture, "--mapping", short, "--by-colour")}
        self.assertEqual(labels["#00FF00"], "Note A#3")
        self.assertEqual(labels["#FF0000"], "Freq. 441.50 Hz")
        self.assertEqual(labels["#0000FF"], {color: label for _, color, label in plain}["#0000FF"])
        result = run(picture, "-o", self.path("out.wav"), "--mapping", short)
        self.assertEqual(result.returncode, 1)
        self.assertIn(short + ": holds colours and their tones only; give it with --by-colour", result.stderr)
        self.assertEqual(self.files(), ["short.toml", "three.bmp"])


class ToneLimits(Folder):
    """The command line and a mapping take the same tones and refuse the others for the same reason."""

    CASES = [
        # (tone as typed, accepted, the reason's words when refused)
        ("A4", True, None),
        ("Bb2", True, None),
        ("Cb4", True, None),
        ("D10", True, None),
        ("B31", True, None),
        ("16", True, None),
        ("22049.5", True, None),
        ("C32", False, "the note is not a note C, C# or Db, D, ... B with an octave 0 to 31"),
        ("B-1", False, "the note is not a note C, C# or Db, D, ... B with an octave 0 to 31"),
        ("0.5", False, "the frequency is not a frequency of 16 Hz or more and below 22050 Hz"),
        ("22050", False, "the frequency is not a frequency of 16 Hz or more and below 22050 Hz"),
        ("30000", False, "the frequency is not a frequency of 16 Hz or more and below 22050 Hz"),
    ]

    def test_a_tone_is_taken_or_refused_alike_by_tone_and_by_a_mapping(self):
        picture = self.path("red.bmp")
        write_bmp24(picture, 8, 2, lambda x, y: RED)
        for tone, accepted, reason in self.CASES:
            with self.subTest(tone=tone):
                value = '"%s"' % tone if tone[0].isalpha() else tone
                mapping = self.path("tone.toml")
                with open(mapping, "w") as file:
                    file.write('kind = "sonopix tone mapping"\nversion = 1\n[colors]\n"#FF0000" = %s\n' % value)
                by_option = run(picture, "--palette", "--tone", "0=" + tone)
                by_mapping = run(picture, "--palette", "--mapping", mapping, "--by-colour")
                self.assertEqual(by_option.returncode, 0 if accepted else 2, by_option.stderr)
                self.assertEqual(by_mapping.returncode, 0 if accepted else 1, by_mapping.stderr)
                if accepted:
                    self.assertEqual(by_option.stdout, by_mapping.stdout)
                else:
                    self.assertIn("--tone '0=%s': %s" % (tone, reason), by_option.stderr)
                    self.assertIn("line 4: color #FF0000: %s" % reason, by_mapping.stderr)


class FoldBack(Folder):
    """Tones above half the sample rate keep their notes and are said to be heard folded back."""

    def setUp(self):
        super().setUp()
        self.picture = self.path("many.bmp")
        write_bmp24(self.picture, 64, 32, many_colors(32))

    @staticmethod
    def heard_hz(note):
        hz = 440 * 2 ** ((note - 57) / 12)
        return abs(hz - SAMPLE_RATE * round(hz / SAMPLE_RATE))

    def test_the_palette_marks_each_folded_slot_with_the_pitch_it_is_heard_at(self):
        result = run(self.picture, "--palette", "--disable", "25")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()[1:]
        self.assertEqual(len(lines), 32)
        for slot, line in enumerate(lines):
            with self.subTest(slot=slot):
                hz = 440 * 2 ** ((slot * 6 - 57) / 12)
                if hz > SAMPLE_RATE / 2 and slot != 25:
                    self.assertTrue(line.endswith("Note %s, heard at %.2f Hz" % (note_name(slot * 6),
                                                                                self.heard_hz(slot * 6))), line)
                else:
                    self.assertNotIn("heard at", line)
        self.assertIn("Note C11, heard at 10611.93 Hz", result.stdout)
        self.assertEqual(result.stderr, "", "the listing marks the slots; it converts nothing to warn of")

    def test_the_converter_warns_once_naming_the_folded_slots_that_sound(self):
        cases = [
            # (options, the slots named)
            ([], list(range(21, 32))),
            (["--disable", "22", "--tone", "31=A4"], [21] + list(range(23, 31))),
            (["--tone", "3=C11"], [3] + list(range(21, 32))),
            (["--note-step", "3"], []),
        ]
        for options, slots in cases:
            with self.subTest(options=options):
                result = run(self.picture, "-o", self.path("out.wav"), "--duration", "0.5", *options)
                self.assertEqual(result.returncode, 0, result.stderr)
                warnings = [line for line in result.stderr.splitlines() if "warning" in line]
                if not slots:
                    self.assertEqual(warnings, [])
                    continue
                warning, = warnings
                self.assertTrue(warning.startswith("sonopix-convert: warning: %d sounding slots lie above 22050 Hz"
                                                   % len(slots)), warning)
                self.assertEqual([int(slot) for slot in re.findall(r"slot (\d+) \(", warning)], slots)
                for heard in re.findall(r"heard at ([0-9.]+) Hz", warning):
                    self.assertLess(float(heard), SAMPLE_RATE / 2)
        # The heard pitch is the one that sounds: C11 alone in a picture of one colour.
        red = self.path("red.bmp")
        write_bmp24(red, 8, 2, lambda x, y: RED)
        run(red, "-o", self.path("red.wav"), "--tone", "0=C11")
        sound = read_wav16(self.path("red.wav")).astype(numpy.float64)
        spectrum = numpy.abs(numpy.fft.rfft(sound * numpy.hanning(len(sound))))
        peak_hz = numpy.argmax(spectrum) * SAMPLE_RATE / len(sound)
        self.assertAlmostEqual(peak_hz, 10611.93, delta=1.0)


class Stems(Folder):
    """Stems hold one colour's tone each and sum back to the mix."""

    SCALE = ["--scale", "A minor pentatonic", "--lowest", "A3"]

    def stems(self, *options):
        mix = self.path("mix.wav")
        folder = self.path("stems")
        result = run(EXAMPLE, "-o", mix, *self.SCALE, "--stems", folder, *options)
        self.assertEqual(result.returncode, 0, result.stderr)
        paths = sorted(glob.glob(os.path.join(folder, "*")))
        self.assertIn("Wrote %d stems to %s" % (len(paths), folder), result.stdout)
        return read_wav16(mix), paths

    def test_stems_written_beside_a_streamed_mix_are_those_of_the_whole_mix(self):
        # A mix written to a file streams, and so do its stems; to a device (/dev/null) the
        # mix is held whole and the stems are split from it. Their files must not differ.
        def without_peak_time(data):
            at = data.find(b"PEAK", 0, 200)
            return data if at < 0 else data[: at + 12] + b"\0\0\0\0" + data[at + 16 :]

        def folder_bytes(folder):
            return {name: without_peak_time(open(os.path.join(folder, name), "rb").read())
                    for name in sorted(os.listdir(folder))}

        cases = [
            [],
            ["--float"],
            ["--fade", "400", "--dither"],
            ["--spread", "--float", "--fade", "150"],
            ["--timbre", "1=triangle", "--dither"],
            # 100 s of stereo frames: more than the streamed sound keeps from its first pass.
            ["--spread", "--duration", "100", "--dither"],
        ]
        for options in cases:
            with self.subTest(options=options):
                folders = {}
                for mix in (self.path("mix.wav"), os.devnull):
                    folder = self.path("stems-" + str(len(folders)))
                    result = run(EXAMPLE, "-o", mix, *self.SCALE, "--stems", folder, *options)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    folders[mix] = folder_bytes(folder)
                    shutil.rmtree(folder)
                self.assertEqual(len(folders[os.devnull]), 6)
                self.assertTrue(folders[os.devnull] == folders[self.path("mix.wav")])

    def test_float_stems_sum_to_the_mix_exactly_in_any_order_and_each_holds_its_colours_tone(self):
        mix, paths = self.stems("--float")
        listing = palette(EXAMPLE, *self.SCALE)
        self.assertEqual([os.path.basename(p) for p in paths],
                         ["example-slot%02d-%s.wav" % (slot, color[1:]) for slot, color, _ in listing])
        stems = []
        for path in paths:
            probe = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", path],
                                              capture_output=True, text=True, check=True).stdout)["streams"][0]
            self.assertEqual((probe["codec_name"], int(probe["sample_rate"]), probe["channels"]),
                             ("pcm_f32le", SAMPLE_RATE, 1))
            stems.append(decode(path, "f32le"))
        for order in (stems, stems[::-1]):
            total = numpy.zeros(len(mix), dtype=numpy.float32)
            for stem in order:
                self.assertEqual(len(stem), len(mix))
                total = total + stem
            self.assertTrue(numpy.array_equal(total * numpy.float32(32768), mix.astype(numpy.float32)))
        for stem, (slot, _, label) in zip(stems, listing):
            spectrum = numpy.abs(numpy.fft.rfft(stem))
            peak_hz = numpy.argmax(spectrum) * SAMPLE_RATE / len(stem)
            expected_hz = 440.0 * 2 ** ((note_of(label[5:]) - 57) / 12)
            self.assertAlmostEqual(peak_hz, expected_hz, delta=1.0, msg="slot %d" % slot)

    def test_16_bit_stems_sum_to_the_mix_within_the_rounding_of_each(self):
        mix, paths = self.stems()
        stems = [read_wav16(path).astype(numpy.int64) for path in paths]
        self.assertEqual(len(stems), 6)
        difference = numpy.abs(sum(stems) - mix)
        self.assertLessEqual(difference.max(), len(stems))
        with wave.open(paths[0], "rb") as sound:
            self.assertEqual((sound.getnchannels(), sound.getsampwidth(), sound.getframerate()), (1, 2, SAMPLE_RATE))

    def folder_contents(self, folder):
        """Every entry of the folder, hidden ones too, with the hash of its bytes."""
        contents = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as file:
                contents[name] = hashlib.sha256(file.read()).hexdigest()
        return contents

    def test_a_signal_at_any_moment_leaves_the_earlier_stems_or_all_the_new_ones_and_nothing_else(self):
        picture = self.path("pic.bmp")
        write_bmp24(picture, 200, 40, many_colors(32))
        folder = self.path("stems")
        new = ["--duration", "25"]
        self.assertEqual(run(picture, "-o", self.path("reference.wav"), *new, "--stems", self.path("new")).returncode, 0)
        after = self.folder_contents(self.path("new"))
        self.assertEqual(len(after), 32)
        # The earlier run was shorter, and had a colour that no longer sounds.
        self.assertEqual(run(picture, "-o", self.path("mix.wav"), "--duration", "20", "--stems", folder).returncode, 0)
        for name, text in (("notes.txt", "mine"), ("pic-slot40-0A0B0C.wav", "an earlier colour")):
            with open(os.path.join(folder, name), "w") as out:
                out.write(text)
        shutil.copytree(folder, self.path("earlier"))
        before = self.folder_contents(folder)
        after["notes.txt"] = before["notes.txt"]
        started = time.monotonic()
        self.assertEqual(run(picture, "-o", self.path("mix.wav"), *new, "--stems", folder).returncode, 0)
        whole_run_s = time.monotonic() - started
        self.assertEqual(self.folder_contents(folder), after)

        trials = 24
        outcomes = []
        for trial in range(trials):
            shutil.rmtree(folder)
            shutil.copytree(self.path("earlier"), folder)
            kind = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)[trial % 3]
            process = subprocess.Popen([PROGRAM, picture, "-o", self.path("mix.wav"), *new, "--stems", folder],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # The moments spread over the whole run, from its start to its end.
            time.sleep(whole_run_s * (trial + random.random()) / trials)
            process.send_signal(kind)
            process.wait(timeout=60)
            contents = self.folder_contents(folder)
            with self.subTest(trial=trial, signal=kind.name):
                self.assertIn(contents, (before, after), sorted(contents))
                self.assertEqual([name for name in os.listdir(self.folder) if name.endswith(".tmp")], [])
            outcomes.append("new" if contents == after else "earlier")
        self.assertIn("earlier", outcomes)
        self.assertIn("new", outcomes)

    def test_a_stems_folder_that_is_a_file_is_refused_before_anything_is_written(self):
        blocker = self.path("stems")
        open(blocker, "w").close()
        result = run(EXAMPLE, "-o", self.path("mix.wav"), "--stems", blocker)
        self.assertEqual(result.returncode, 1)
        self.assertIn("is no folder", result.stderr)
        self.assertEqual(self.files(), ["stems"])
        self.assertEqual(run(EXAMPLE, "--float").returncode, 2)


class Midi(Folder):
    """The MIDI file: one track per sounding colour, timed so that it lasts exactly as long as the sound."""

    def midi(self, picture, *options):
        out = self.path("score.mid")
        result = run(picture, "-o", self.path("score.wav"), "--midi", out, *options)
        self.assertEqual(result.returncode, 0, result.stderr)
        return mido.MidiFile(out), result

    def test_the_example_has_a_track_per_colour_with_its_notes_and_lasts_the_sounds_length(self):
        scale = ["--scale", "A minor pentatonic", "--lowest", "A3", "--tone", "1=441"]
        song, result = self.midi(EXAMPLE, *scale)
        listing = palette(EXAMPLE, *scale)
        self.assertIn("(6 colour tracks)", result.stdout)
        self.assertEqual(song.type, 1)
        self.assertEqual(len(song.tracks), 1 + len(listing))
        self.assertAlmostEqual(song.length, expected_samples(320, 5) / SAMPLE_RATE, places=9)
        tempo = [m for m in song.tracks[0] if m.type == "set_tempo"]
        self.assertEqual(len(tempo), 1)
        channels = set()
        key, = [m.key for m in song.tracks[0] if m.type == "key_signature"]
        self.assertEqual(key, "Am", "A minor pentatonic is written in A minor")
        for track, (slot, color, label) in zip(song.tracks[1:], listing):
            with self.subTest(slot=slot):
                tone = label[5:] if label.startswith("Note ") else label[6:]
                self.assertEqual(track.name, "%02d %s %s" % (slot, tone, color))
                messages = [m for m in track if not m.is_meta]
                channel, = {m.channel for m in messages}
                channels.add(channel)
                notes = {m.note for m in messages if m.type == "note_on"}
                controls = [(m.control, m.value) for m in messages if m.type == "control_change"]
                self.assertEqual(controls[:4], [(101, 0), (100, 0), (6, 2), (38, 0)], "bend range 2 semitones")
                bend, = [m.pitch for m in messages if m.type == "pitchwheel"]
                if label.startswith("Note "):
                    self.assertEqual(notes, {note_of(label[5:]) + 12})
                    self.assertEqual(bend, 0)
                else:
                    exact = 69 + 12 * math.log2(441 / 440)
                    self.assertEqual(notes, {69})
                    self.assertEqual(bend, round((exact - 69) / 2 * 8192))
                expression = [value for control, value in controls if control == 11]
                self.assertTrue(expression and all(0 <= value <= 127 for value in expression))
                ons = sum(1 for m in messages if m.type == "note_on" and m.velocity > 0)
                offs = sum(1 for m in messages if m.type == "note_off")
                self.assertEqual(ons, offs)
        self.assertEqual(len(channels), len(listing))
        self.assertNotIn(9, channels, "channel 10 is the drums")
        self.assertEqual(max(value for track in song.tracks for m in track
                             if m.type == "control_change" and m.control == 11 for value in [m.value]), 127)

    def test_a_note_sounds_from_where_its_colour_begins_to_where_it_falls_silent(self):
        # Red in columns 3 to 5 of 11, on one row of four: 1000 samples per column.
        picture = self.path("short.bmp")
        write_bmp24(picture, 11, 4, lambda x, y: RED if 3 <= x <= 5 and y == 0 else (0, 0, 0))
        song, _ = self.midi(picture, "--duration", str(10000.5 / SAMPLE_RATE), "--tone", "0=A4")
        track = song.tracks[1]
        tick, events = 0, []
        for message in track:
            tick += message.time
            if message.type in ("note_on", "note_off"):
                events.append((message.type, tick, message.note))
        # A column's change is half way 500 samples after the previous column's end.
        self.assertEqual(events, [("note_on", 2500, 69), ("note_off", 5500, 69)])
        self.assertEqual(song.ticks_per_beat * 2, SAMPLE_RATE, "at 120 beats a minute a tick is a sample")

    def test_more_than_15_colours_go_on_in_further_files_of_15_and_tones_beyond_midi_are_left_out(self):
        picture = self.path("many.bmp")
        write_bmp24(picture, 64, 32, many_colors(32))
        song, result = self.midi(picture, "--scale", "C chromatic", "--lowest", "C2")
        parts = [song, mido.MidiFile(self.path("score-2.mid")), mido.MidiFile(self.path("score-3.mid"))]
        self.assertIn("Wrote %s, %s and %s (32 colour tracks, 15 to a file" %
                      (self.path("score.mid"), self.path("score-2.mid"), self.path("score-3.mid")), result.stdout)
        self.assertFalse(os.path.exists(self.path("score-4.mid")))
        self.assertEqual([len(part.tracks) for part in parts], [16, 16, 3])
        slots = []
        for part in parts:
            self.assertEqual([m.type for m in part.tracks[0] if m.type == "set_tempo"], ["set_tempo"])
            self.assertAlmostEqual(part.length, song.length, places=9)
            channels = [{m.channel for m in track if not m.is_meta} for track in part.tracks[1:]]
            self.assertTrue(all(len(channel) == 1 for channel in channels))
            channels = [channel.pop() for channel in channels]
            self.assertEqual(len(set(channels)), len(channels), "a channel of its own in each file")
            self.assertNotIn(9, channels)
            self.assertFalse(any(m.type == "midi_port" for track in part.tracks for m in track))
            slots += [int(track.name.split()[0]) for track in part.tracks[1:]]
        self.assertEqual(slots, list(range(32)))

        song, result = self.midi(picture)  # the default note step reaches F#15
        lowest_left_out = next(slot for slot in range(32) if slot * 6 + 12 > 127)
        self.assertEqual(len(song.tracks) + len(mido.MidiFile(self.path("score-2.mid")).tracks) - 2, lowest_left_out)
        self.assertIn("slot %d (Note %s) is beyond MIDI's notes and left out" %
                      (lowest_left_out, note_name(lowest_left_out * 6)), result.stdout)
        self.assertFalse(any(m.type == "key_signature" for m in song.tracks[0]), "no scale, no key signature")

    def test_32_colours_rendered_by_a_general_midi_synthesiser_play_at_their_pitches_and_loudness(self):
        # Colour k sounds alone in band k of 32, half a second each, on one of the four rows, and
        # has a free frequency 1.3 semitones above the last: every colour needs a bend of its own.
        bands, columns, rows = 32, 4, 4
        colors = [(k * 5 % 256, k * 7 % 256, k * 3 % 256) for k in range(1, bands + 1)]
        picture = self.path("bands.bmp")
        write_bmp24(picture, bands * columns, rows,
                    lambda x, y: colors[x // columns] if y == (x // columns) % rows else (0, 0, 0))
        listing = palette(picture)
        slot_of = {color: slot for slot, color, _ in listing}
        hz = {slot: 220 * 2 ** (1.3 * slot / 12) for slot in range(bands)}
        tones = [option for slot in range(bands) for option in ("--tone", "%d=%.6f" % (slot, hz[slot]))]
        song, result = self.midi(picture, "--duration", str(bands * 0.5), "--range", "20", *tones)
        sound = read_wav16(self.path("score.wav")).astype(numpy.float64)
        levels, loudness = [], []
        for number, path in enumerate(["score.mid", "score-2.mid", "score-3.mid"]):
            part = mido.MidiFile(self.path(path))
            rendered = self.path("rendered-%d.wav" % number)
            subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-r", str(SAMPLE_RATE), "-F", rendered,
                            SOUNDFONT, self.path(path)], check=True, capture_output=True, timeout=120)
            played = decode(rendered).astype(numpy.float64)
            for track in part.tracks[1:]:
                slot = int(track.name.split()[0])
                self.assertEqual(slot, slot_of[track.name.split()[-1]])
                tick, on, off, velocity = 0, None, None, None
                for message in track:
                    tick += message.time
                    if message.type == "note_on":
                        on, velocity = tick, message.velocity
                    elif message.type == "note_off":
                        off = tick
                expression, = [m.value for m in track if m.type == "control_change" and m.control == 11]
                self.assertGreaterEqual(expression, 120, "constant loudness: nearly all of it in the velocity")
                middle = slice(on + (off - on) // 4, off - (off - on) // 4)
                with self.subTest(slot=slot, file=path):
                    self.assertLess(abs(self.cents(played[middle], hz[slot])), 10)
                levels.append((velocity * expression / 127 ** 2) ** 2)
                loudness.append(numpy.sqrt((sound[middle] ** 2).mean()))
        self.assertEqual(len(levels), bands)
        # The General MIDI gains of velocity and expression go with their squares, the sound's with
        # its amplitude.
        ratios = numpy.array(levels) / numpy.array(loudness)
        self.assertLess(ratios.max() / ratios.min(), 1.06)

    @staticmethod
    def cents(samples, expected_hz):
        """How far the strongest partial within a semitone of expected_hz lies from it, in cents."""
        size = 1 << 18
        spectrum = numpy.log(numpy.abs(numpy.fft.rfft(samples * numpy.hanning(len(samples)), size)) + 1e-9)
        low, high = (int(expected_hz * 2 ** (step / 12) * size / SAMPLE_RATE) for step in (-1, 1))
        peak = low + int(numpy.argmax(spectrum[low:high]))
        left, centre, right = spectrum[peak - 1:peak + 2]
        offset = 0.5 * (left - right) / (left - 2 * centre + right)
        return 1200 * math.log2((peak + offset) * SAMPLE_RATE / size / expected_hz)

    def test_its_rendering_by_a_general_midi_synthesiser_follows_the_loudness_of_the_sound(self):
        song, _ = self.midi(EXAMPLE, "--scale", "A minor pentatonic", "--lowest", "A4")
        rendered = self.path("rendered.wav")
        subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-r", str(SAMPLE_RATE), "-F", rendered,
                        SOUNDFONT, self.path("score.mid")], check=True, capture_output=True, timeout=120)
        sound = read_wav16(self.path("score.wav"))
        synthesised = decode(rendered)[:len(sound)]
        self.assertGreater(numpy.abs(synthesised).max(), 1000, "the synthesiser plays")
        correlation = numpy.corrcoef(envelope(sound), envelope(synthesised))[0, 1]
        self.assertGreater(correlation, 0.8)


class Formats(Folder):
    """The output name's extension chooses the format; WAV stays the program's own file."""

    def convert(self, name, *options):
        out = self.path(name)
        result = run(EXAMPLE, "-o", out, *options)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "Wrote %s (220429 samples, 4.998 s)\n" % out)
        return out

    def test_flac_decodes_to_the_exact_samples_of_the_wav(self):
        wav = read_wav16(self.convert("a.wav"))
        flac = self.convert("a.FLAC")
        self.assertTrue(numpy.array_equal(decode(flac), wav))
        sox = subprocess.run(["sox", flac, "-t", "raw", "-e", "signed", "-b", "16", "-"], capture_output=True,
                             check=True).stdout
        self.assertTrue(numpy.array_equal(numpy.frombuffer(sox, dtype="<i2"), wav))

    def test_ogg_opus_and_mp3_play_in_ffmpeg_with_the_sounds_length_and_loudness(self):
        wav = read_wav16(self.convert("a.wav"))
        for name, codec, rate in (("a.ogg", "vorbis", 44100), ("a.oga", "vorbis", 44100), ("a.opus", "opus", 48000),
                                  ("a.mp3", "mp3", 44100)):
            with self.subTest(name):
                out = self.convert(name)
                probe = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of",
                                                   "json", out], capture_output=True, text=True,
                                                  check=True).stdout)
                stream = probe["streams"][0]
                self.assertEqual((stream["codec_name"], int(stream["sample_rate"]), stream["channels"]),
                                 (codec, rate, 1))
                self.assertAlmostEqual(float(probe["format"]["duration"]), len(wav) / SAMPLE_RATE, delta=0.06)
                decoded = decode(out, rate=SAMPLE_RATE)
                # Encoders add a little delay at the start; the envelopes still agree.
                length = min(len(decoded), len(wav))
                correlation = numpy.corrcoef(envelope(wav[:length]), envelope(decoded[:length]))[0, 1]
                self.assertGreater(correlation, 0.98)
        stat = subprocess.run(["sox", self.path("a.ogg"), "-n", "stat"], capture_output=True, text=True)
        self.assertEqual(stat.returncode, 0, stat.stderr)
        self.assertIn("Length (seconds):", stat.stderr)

    def test_other_names_are_still_the_programs_own_wav_byte_for_byte(self):
        plain = self.convert("a.wav")
        for name in ("b.WAV", "c.aiff", "d"):
            with self.subTest(name):
                with open(plain, "rb") as one, open(self.convert(name), "rb") as other:
                    self.assertEqual(one.read(), other.read())

    def test_a_format_that_cannot_be_written_leaves_no_file(self):
        result = run(EXAMPLE, "-o", self.path("missing/a.flac"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("missing/a.flac", result.stderr)
        self.assertEqual(self.files(), [])


class Help(unittest.TestCase):
    def test_help_shows_every_musical_option_with_an_example(self):
        text = run("--help").stdout
        for part in ("--scale", "--lowest", "--highest", "--mapping", "--by-colour", "--save-mapping", "--stems",
                     "--float", "--midi", ".flac", ".opus", ".mp3", '--scale "D minor pentatonic" --lowest D3'):
            self.assertIn(part, text)


if __name__ == "__main__":
    PROGRAM, EXAMPLE, SOUNDFONT = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=[sys.argv[0], *sys.argv[3 + 1:]])
