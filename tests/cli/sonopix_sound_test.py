"""End-to-end tests of sonopix-convert's sound design: pans, timbres, fades, deeper and lossy
files. The files it writes are read back by independent tools (sox, ffmpeg, mido) and measured
with numpy.

Run as: sonopix_sound_test.py PROGRAM EXAMPLE_BMP [unittest arguments]
"""

import hashlib
import os
import subprocess
import sys
import unittest
import wave

import mido
import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sonopix_convert_test import Folder, many_colors, write_bmp24  # noqa: E402

PROGRAM = None
EXAMPLE = None

SAMPLE_RATE = 44100
RED, BLUE = (255, 0, 0), (0, 0, 255)


def run(*arguments, cwd=None):
    return subprocess.run([PROGRAM, *arguments], capture_output=True, text=True, cwd=cwd, timeout=300)


def read_wav16(path):
    """The samples of a 16-bit WAV file as frames x channels."""
    with wave.open(path, "rb") as sound:
        channels = sound.getnchannels()
        samples = numpy.frombuffer(sound.readframes(sound.getnframes()), dtype="<i2")
    return samples.reshape(-1, channels)


def ffmpeg_floats(path):
    """The samples ffmpeg decodes from a file, as floats, frames x channels."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=channels", "-of", "csv=p=0", path],
                           capture_output=True, text=True, check=True)
    channels = int(probe.stdout.split()[0])
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "f32le", "-"], capture_output=True,
                         check=True).stdout
    return numpy.frombuffer(raw, dtype="<f4").reshape(-1, channels)


def sox_floats(path):
    """The samples sox decodes from a file, as floats, frames x channels."""
    channels = int(subprocess.run(["soxi", "-c", path], capture_output=True, text=True, check=True).stdout)
    raw = subprocess.run(["sox", path, "-t", "f32", "-"], capture_output=True, check=True).stdout
    return numpy.frombuffer(raw, dtype="<f4").reshape(-1, channels)


def level_db(samples, frequency_hz):
    """The level of one frequency (an amplitude of 1 is 0 dB) through a Blackman-Harris window."""
    n = len(samples)
    t = 2 * numpy.pi * numpy.arange(n) / (n - 1)
    window = 0.35875 - 0.48829 * numpy.cos(t) + 0.14128 * numpy.cos(2 * t) - 0.01168 * numpy.cos(3 * t)
    phase = 2 * numpy.pi * frequency_hz * numpy.arange(n) / SAMPLE_RATE
    value = numpy.sum(window * samples * numpy.exp(-1j * phase))
    return 20 * numpy.log10(2 * abs(value) / window.sum() + 1e-300)


def high_energy_db(samples):
    """The energy above 8 kHz of a stretch of samples, in dB."""
    spectrum = numpy.fft.rfft(samples.astype(numpy.float64))
    frequencies = numpy.fft.rfftfreq(len(samples), 1 / SAMPLE_RATE)
    return 10 * numpy.log10(numpy.sum(numpy.abs(spectrum[frequencies > 8000]) ** 2) + 1e-30)


def without_peak_time(data):
    """A float WAV file's bytes with the time of its PEAK chunk (when libsndfile wrote it) zeroed."""
    at = data.find(b"PEAK")
    if at < 0:
        return data
    return data[:at + 12] + bytes(4) + data[at + 16:]


def digest(folder, names):
    """One SHA-256 over the named files of a folder, each with its name."""
    total = hashlib.sha256()
    for name in sorted(names):
        with open(os.path.join(folder, name), "rb") as data:
            total.update(name.encode() + b"\0" + hashlib.sha256(without_peak_time(data.read())).digest())
    return total.hexdigest()


# With no option of the sound design, every file is what the program wrote before it had them.
# Each case: the picture, its options, the files it writes (all: every file, such as the further
# parts of a MIDI file), and their digest then (the MIDI files and the 32 colours' palette as
# they have been since the files of 15 tracks and the marks of folded pitches).
UNCHANGED = [
    ("example", [], ["out.wav"],
     "6c4815907147659e623ea5d407694f234e13452c5fa0f09284bb4bd11f921046"),
    ("example", ["--duration", "2", "--range", "40", "--note-step", "12", "--tone", "3=A4", "--tone", "4=441.5",
                 "--disable", "0"], ["out.wav"],
     "5685a0211f5cf804bec6b87a05958fecb819121d034b60ccbe838cda0238931d"),
    ("example", ["--scale", "D minor pentatonic", "--lowest", "D3", "--highest", "D6"], ["out.wav"],
     "9d5223bd6c5579082ab7e495f7a282c28ec948184a6e239b16b3879d817828f0"),
    ("example", ["--stems", "stems"], "stems",
     "856dde145cfdb4e49aa21ed3c3b35c572ad05aaaf44be75417ea19ab40b45ef2"),
    ("example", ["--stems", "stems", "--float"], "stems",
     "a957d02eaff61986ee57a4b5abd78d4fe08fe8d588e58de2955a9b6127be8a3f"),
    ("example", ["--midi", "out.mid"], "all",
     "a094d60a0296b24e04c1a537cd803a19946b74b1ed9c26ce7d5762ac00344075"),
    ("example", ["--save-mapping", "out.toml"], ["out.wav", "out.toml"],
     "ab0da94562d71ad54597040b0a67301e8e5f6d89b43f2916d342b2b2687c1bb6"),
    ("example", ["--palette"], "stdout",
     "8decb7dfa0b2e4101794ce26b661e65d39ceb3a237924cdb59529a84bbe465d1"),
    ("32 colours", [], ["out.wav"],
     "2f33f5dda010ff9507e3a541d5393aadab8575880cfdc5fb62dce68d0a615657"),
    ("32 colours", ["--stems", "stems"], "stems",
     "03ecf7d2587113748ec89625e10fa3de97102a1cd4c8efaf7cc635c527e14711"),
    ("32 colours", ["--midi", "out.mid"], "all",
     "66e4bde78741758d77dd97c98d86dab87191cd29ada7adf307747f58d83cde51"),
    ("32 colours", ["--save-mapping", "out.toml"], ["out.wav", "out.toml"],
     "e7c05ff43b47b377dc1807e418aa24b36d5678f78e56d4c6f4a4437e9c989945"),
    ("32 colours", ["--palette"], "stdout",
     "8af8f9a754b7e9f2f4065aef1ff4a261430db73d860d363791767f61e53add52"),
]


def write_unchanged_case(folder, picture, options, files):
    """Runs one case in folder; returns the digest of what it wrote."""
    source = EXAMPLE
    if picture == "32 colours":
        source = os.path.join(folder, "many.bmp")
        write_bmp24(source, 96, 40, many_colors(32))
    result = run(source, "-o", os.path.join(folder, "out.wav"), *options, cwd=folder)
    assert result.returncode == 0, result.stderr
    if files == "stdout":
        with open(os.path.join(folder, "listing"), "w") as listing:
            listing.write(result.stdout.replace(source, "PICTURE"))
        files = ["listing"]
    elif files == "all":
        files = [name for name in os.listdir(folder) if name != "many.bmp"]
    elif files == "stems":
        files = [os.path.join("stems", name) for name in os.listdir(os.path.join(folder, "stems"))]
    return digest(folder, files)


class Unchanged(Folder):
    def test_without_sound_design_options_every_output_is_byte_for_byte_as_before(self):
        for n, (picture, options, files, expected) in enumerate(UNCHANGED):
            with self.subTest(picture=picture, options=options):
                folder = self.path("case%d" % n)
                os.mkdir(folder)
                self.assertEqual(write_unchanged_case(folder, picture, options, files), expected)


def two_colours(path, width=40):
    """Red on the top row and blue on the bottom one, all across: two steady tones."""
    write_bmp24(path, width, 2, lambda x, y: RED if y == 0 else BLUE)


class Stereo(Folder):
    def setUp(self):
        super().setUp()
        self.picture = self.path("two.bmp")
        two_colours(self.picture)

    def test_a_colour_panned_hard_left_sounds_only_in_the_left_channel(self):
        # One colour at 440 Hz half right, the other at 3000 Hz hard left.
        result = run(self.picture, "-o", self.path("pan.wav"), "--tone", "0=440", "--tone", "1=3000",
                     "--pan", "1=-1", "--pan", "0=0.5", "--duration", "1", "--range", "0")
        self.assertEqual(result.returncode, 0, result.stderr)
        frames = read_wav16(self.path("pan.wav")).astype(numpy.float64)
        self.assertEqual(frames.shape[1], 2)
        left, right = frames[:, 0], frames[:, 1]
        self.assertLess(level_db(right, 3000) - level_db(left, 3000), -90)
        # Equal power: pan 0.5 puts cos(3 pi / 8) and sin(3 pi / 8) of the tone in the channels.
        self.assertAlmostEqual(level_db(right, 440) - level_db(left, 440),
                               20 * numpy.log10(numpy.tan(3 * numpy.pi / 8)), delta=0.05)

    def test_stems_of_panned_timbres_are_stereo_and_sum_to_the_faded_or_dithered_mix(self):
        for extra in ([], ["--float"], ["--dither"]):
            with self.subTest(stems=extra or "16-bit"):
                folder = self.path("stems%s" % "".join(extra))
                result = run(EXAMPLE, "-o", self.path("mix.wav"), "--spread", "--timbre", "all=triangle",
                             "--timbre", "2=noise", "--fade", "30", "--stems", folder, *extra)
                self.assertEqual(result.returncode, 0, result.stderr)
                mix = sox_floats(self.path("mix.wav")).astype(numpy.float64)
                stems = [sox_floats(os.path.join(folder, name)).astype(numpy.float64)
                         for name in sorted(os.listdir(folder))]
                self.assertEqual(len(stems), 6)
                self.assertTrue(all(stem.shape == mix.shape == (mix.shape[0], 2) for stem in stems))
                self.assertEqual(numpy.abs(sum(stems) - mix).max(), 0.0)
                # The first sounding colour is left only. (The last stem takes up the mix's
                # rounding too, in both channels.)
                self.assertEqual(numpy.abs(stems[0][:, 1]).max(), 0.0)
                self.assertGreater(numpy.abs(stems[0][:, 0]).max(), 0.01)
                # Faded: every stem starts and ends in silence.
                self.assertTrue(all(numpy.abs(stem[[0, -1]]).max() <= 2.0 ** -15 for stem in stems))

    def test_the_midi_file_pans_its_tracks_and_gives_each_timbre_its_program(self):
        result = run(EXAMPLE, "-o", self.path("x.wav"), "--midi", self.path("x.mid"), "--spread",
                     "--timbre", "all=saw", "--timbre", "0=noise", "--timbre", "1=sine")
        self.assertEqual(result.returncode, 0, result.stderr)
        tracks = mido.MidiFile(self.path("x.mid")).tracks[1:]
        pans = [[m.value for m in t if m.type == "control_change" and m.control == 10] for t in tracks]
        programs = [[m.program for m in t if m.type == "program_change"] for t in tracks]
        self.assertEqual(pans, [[0], [26], [51], [77], [102], [127]])
        self.assertEqual(programs, [[121], [73], [81], [81], [81], [81]])


class Timbres(Folder):
    def test_a_mapping_keeps_pan_and_timbre_and_gives_the_same_sound_again(self):
        result = run(EXAMPLE, "-o", self.path("a.wav"), "--pan", "2=-0.5", "--timbre", "3=saw",
                     "--save-mapping", self.path("m.toml"))
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.path("m.toml")) as mapping:
            text = mapping.read()
        self.assertIn("pan = -0.5\n", text)
        self.assertIn('timbre = "saw"\n', text)
        self.assertEqual(text.count("pan ="), 1)
        result = run(EXAMPLE, "-o", self.path("b.wav"), "--mapping", self.path("m.toml"))
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.path("a.wav"), "rb") as a, open(self.path("b.wav"), "rb") as b:
            self.assertEqual(a.read(), b.read())

    def test_a_saw_has_its_harmonics_at_one_over_n_and_nothing_folds_back(self):
        picture = self.path("one.bmp")
        write_bmp24(picture, 2, 1, lambda x, y: RED)
        result = run(picture, "-o", self.path("saw.wav"), "--timbre", "0=saw", "--tone", "0=2950",
                     "--duration", "1", "--bits", "float")
        self.assertEqual(result.returncode, 0, result.stderr)
        samples = ffmpeg_floats(self.path("saw.wav"))[:, 0].astype(numpy.float64)
        fundamental = level_db(samples, 2950)
        for n in range(2, 8):
            self.assertAlmostEqual(level_db(samples, n * 2950) - fundamental, -20 * numpy.log10(n), delta=0.05)
        for n in range(8, 20):
            folded = (n * 2950) % SAMPLE_RATE
            folded = min(folded, SAMPLE_RATE - folded)
            self.assertLess(level_db(samples, folded) - fundamental, -90, folded)

    def test_bad_pans_timbres_and_combinations_are_refused_before_anything_is_read(self):
        cases = [
            (["--pan", "3=1.5"], "--pan '3=1.5' is not SLOT=P"),
            (["--pan", "32=0"], "--pan '32=0' is not SLOT=P"),
            (["--timbre", "3=violin"], "--timbre '3=violin' is not SLOT=KIND or all=KIND"),
            (["--fade", "-5"], "--fade '-5' is not a number of milliseconds"),
            (["--bits", "8"], "--bits '8' is not 16, 24 or float"),
            (["--bits", "24", "-o", "x.ogg"], "--bits goes with a WAV or FLAC file"),
            (["--bits", "float", "-o", "x.flac"], "FLAC holds no float samples"),
            (["--dither", "--bits", "24"], "--dither goes with 16-bit samples"),
            (["--bits", "24", "--stems", "s"], "--stems sum to the 16-bit mix"),
        ]
        for options, message in cases:
            with self.subTest(options=options):
                result = run("missing.bmp", *options, cwd=self.folder)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr)
                self.assertEqual(self.files(), [])


class Fades(Folder):
    def test_a_fade_takes_the_clicks_away_from_both_ends(self):
        """Energy above 8 kHz around the start and the end, as heard between silence and the
        sound, against the middle's, each over 40 ms through a Hann window."""
        picture = self.path("two.bmp")
        two_colours(picture)
        window = SAMPLE_RATE // 50
        hann = numpy.hanning(2 * window)
        silence = numpy.zeros(window)
        ends = {}
        for fade in ([], ["--fade", "50"]):
            path = self.path("f%d.wav" % len(fade))
            result = run(picture, "-o", path, "--range", "10", *fade)
            self.assertEqual(result.returncode, 0, result.stderr)
            samples = read_wav16(path)[:, 0].astype(numpy.float64)
            middle = high_energy_db(hann * samples[len(samples) // 2 - window:len(samples) // 2 + window])
            start = high_energy_db(hann * numpy.concatenate([silence, samples[:window]]))
            end = high_energy_db(hann * numpy.concatenate([samples[-window:], silence]))
            ends[bool(fade)] = (start - middle, end - middle)
        self.assertGreater(max(ends[False]), 20)
        self.assertLess(max(ends[True]), 6)


class Depths(Folder):
    def test_24_bit_and_float_files_decode_to_the_float_mix_within_their_step(self):
        picture = self.path("two.bmp")
        two_colours(picture, 80)
        files = {"float": "mix-float.wav", "24": "mix-24.wav", "24 flac": "mix-24.flac", "16": "mix-16.wav"}
        for key, name in files.items():
            options = ["--bits", key.split()[0]] if key != "16" else []
            result = run(picture, "-o", self.path(name), "--pan", "0=-0.3", "--range", "30", *options)
            self.assertEqual(result.returncode, 0, result.stderr)
        mix = ffmpeg_floats(self.path(files["float"])).astype(numpy.float64)
        self.assertEqual(numpy.abs(mix).max(), 1.0)
        # sox reads floats through 32-bit integers.
        self.assertLessEqual(numpy.abs(sox_floats(self.path(files["float"])) - mix).max(), 2.0 ** -24)
        # The peak is the highest step, 2^(bits-1) - 1, which the decoders read as that over
        # 2^(bits-1). 24 bits round to the nearest step, 16 bits truncate towards 0; the float
        # file itself is the mix rounded to a float's 24 bits.
        for key, bits, within in (("24", 24, 0.5), ("24 flac", 24, 0.5), ("16", 16, 1.0)):
            steps = 2.0 ** (bits - 1)
            for decode in (ffmpeg_floats, sox_floats):
                with self.subTest(file=key, decoder=decode.__name__):
                    decoded = decode(self.path(files[key])).astype(numpy.float64) * steps
                    self.assertEqual(decoded.shape, mix.shape)
                    self.assertLessEqual(numpy.abs(decoded - mix * (steps - 1)).max(), within + steps * 2.0 ** -24)
        self.assertIn("24-bit", subprocess.run(["soxi", self.path(files["24 flac"])], capture_output=True,
                                               text=True).stdout)

    def test_dither_turns_the_distortion_of_a_quiet_tone_into_noise(self):
        """A tone at -84 dBFS: a loud column first sets the peak, then only the quiet row sounds."""
        picture = self.path("quiet.bmp")
        write_bmp24(picture, 200, 2, lambda x, y: RED if (x < 2 and y == 0) else BLUE if y == 1 else (0, 0, 0))
        measured = {}
        for dither in ([], ["--dither"]):
            path = self.path("q%d.wav" % len(dither))
            # The loud colour (red, slot 0) at 5000 Hz, the quiet one (blue) at 1000 Hz.
            result = run(picture, "-o", path, "--range", "84", "--tone", "0=5000", "--tone", "1=1000",
                         "--duration", "5", *dither)
            self.assertEqual(result.returncode, 0, result.stderr)
            quiet = read_wav16(path)[SAMPLE_RATE:4 * SAMPLE_RATE, 0].astype(numpy.float64)
            fundamental = level_db(quiet, 1000)
            measured[bool(dither)] = (len(numpy.unique(quiet)), fundamental,
                                      max(level_db(quiet, n * 1000) for n in (3, 5)) - fundamental)
        plain, dithered = measured[False], measured[True]
        self.assertLessEqual(plain[0], 6)
        self.assertGreater(dithered[0], plain[0])
        # Dithered, the tone keeps its level (-84 dB below the 32767 of the peak: 2.06 steps), which
        # truncation loses; its harmonics sink from distortion into the noise.
        self.assertAlmostEqual(dithered[1], 20 * numpy.log10(32767) - 84, delta=0.5)
        self.assertLess(plain[1], dithered[1] - 2)
        self.assertGreater(plain[2], -30)
        self.assertLess(dithered[2], -50)


def steady_amplitude(frames):
    """The amplitude of a steady sine over the middle half of the first channel."""
    middle = frames[len(frames) // 4:3 * len(frames) // 4, 0].astype(numpy.float64)
    return numpy.sqrt(2 * numpy.mean(middle ** 2))


class Lossy(Folder):
    def setUp(self):
        super().setUp()
        self.tone = self.path("tone.bmp")
        write_bmp24(self.tone, 40, 1, lambda x, y: RED)

    def test_decoded_ogg_opus_and_mp3_never_pass_full_scale(self):
        photo = self.path("photo.bmp")
        write_bmp24(photo, 160, 120, many_colors(24))
        # A tone at 18.8 kHz ringing at the band's edge, a tone stopping abruptly at full level, a
        # photo of many tones, stereo.
        for picture, options in ((photo, []), (self.tone, ["--tone", "0=18800"]), (self.tone, ["--tone", "0=15000"]),
                                 (EXAMPLE, ["--spread"])):
            for extension in ("ogg", "opus", "mp3"):
                with self.subTest(picture=os.path.basename(picture), options=options, format=extension):
                    path = self.path("out." + extension)
                    result = run(picture, "-o", path, *options)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    peak = numpy.abs(ffmpeg_floats(path)).max()
                    self.assertLessEqual(peak, 1.0)
                    self.assertGreater(peak, 10 ** (-3 / 20))

    def test_tones_up_to_20_khz_are_kept_and_those_a_format_cannot_carry_are_named(self):
        for extension in ("ogg", "opus", "mp3"):
            for frequency, carried in ((18800, True), (21000, extension == "ogg")):
                with self.subTest(format=extension, frequency=frequency):
                    path = self.path("out." + extension)
                    result = run(self.tone, "-o", path, "--tone", "0=%d" % frequency, "--fade", "20")
                    self.assertEqual(result.returncode, 0, result.stderr)
                    amplitude_db = 20 * numpy.log10(steady_amplitude(ffmpeg_floats(path)) + 1e-12)
                    warning = "carries no tone above 20000 Hz: slot 0 (%d.00 Hz) is missing from it" % frequency
                    if carried:
                        # Encoded with its peak at -1 dBFS.
                        self.assertGreater(amplitude_db, -3.0)
                        self.assertNotIn("carries no tone", result.stderr)
                    else:
                        self.assertLess(amplitude_db, -40.0)
                        self.assertIn(warning, result.stderr)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv[1])
    EXAMPLE = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
