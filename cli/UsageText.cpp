/*
 * Holds the converter's whole help text as one string, which main writes to standard output for
 * ShowHelp before it makes a job or loads the picture library. Nothing ties the wording to the
 * code that obeys it: defaults such as 5 seconds or 60 decibels, the ranges and the exit numbers
 * are typed in by hand, so a change to one of them in the program has to be repeated here. The
 * order it gives for the tone options is the one ApplyTableSettings states, and the outcomes under
 * "Exit status" are those that main and its helpers tell apart.
 */
#include "UsageText.h"

// Some figures in the text follow from others, so changing one can make another wrong. With the
// default step of 6, slot 20 gets 20*6 = 120 semitones above C0, which is C10 at about 16744 Hz,
// and slot 21 gets 126, about 23680 Hz; hence "slots 21 to 31" lie above 22050 Hz. The 11
// semitones under --highest come from the octave fold: with D3 as lowest and C#4 as highest, D4 is
// the first note past the top and drops 12 semitones to D3, not below it. With 32 sounding colours
// the MIDI files hold 15, 15 and 2.
std::string UsageText()
{
    // A raw literal prints quotes, line breaks and indentation just as typed, so "KEY KIND" needs
    // no escapes, and option descriptions line up only while each starts after 24 characters. The
    // text ends at the first closing parenthesis directly followed by a double quote, so that pair
    // may not occur inside it; the example ending in "A4") is fine, since there the quote comes
    // first. The usage line starts right behind the opening parenthesis to avoid a blank first
    // line, and the last line break stays inside the literal because main adds none.
    return R"(Usage: sonopix-convert PICTURE [options]
       sonopix-convert --sound-info FILE [--channel SIDE]

Turns a picture into sound and writes it as a 16-bit mono WAV file at 44100 Hz
(or FLAC, Ogg Vorbis, Opus or MP3, by the output name's extension).
The picture is read as a score: columns are time from left to right, rows are
loudness from the loudest top row to the quietest bottom row, and each colour is
one sine tone. Black is silent. The picture's colours (at most 32, coarsened
unless --no-downgrade) fill the 32 slots of the colour table in ascending colour
order, and each slot has a tone: a note or a frequency.

PICTURE is a Windows bitmap (a name ending in .bmp) or a file that the picture
library decodes (JPEG, PNG).

Options:
  -o, --output OUT.wav  where to write the sound (default: PICTURE with .wav
                        in place of its extension); a name ending in .flac,
                        .ogg (or .oga), .opus or .mp3 is written in that
                        format (Opus at 48000 Hz), any other as WAV
  --duration S          length of the sound in seconds, above 0 (default 5)
  --range DB            loudness from the top row to the bottom one, 0 to 1000
                        decibels (default 60)
  --note-step N         semitones between the notes of neighbouring slots,
                        -12 to 12 (default 6): slot i gets the note i*N above C0
  --scale "KEY KIND"    give the slots the notes of a scale in place of the
                        note step: slot i gets its i-th note from --lowest up.
                        KEY is C C# D ... B (or a flat such as Bb); KIND is
                        chromatic, major, minor (natural minor), harmonic
                        minor, ionian, dorian, phrygian, lydian, mixolydian,
                        aeolian, locrian, major pentatonic, minor pentatonic,
                        blues or whole tone
  --lowest NOTE         the note the scale starts from, octave 0 to 9, such as
                        D3 or Bb2 (needed)
  --highest NOTE        past this note the scale folds back an octave, so
                        that every tone stays within reach; at least 11
                        semitones above --lowest, so that none falls below it
  --mapping FILE        take the tones of all 32 slots from a tone mapping
  --by-colour           ... only for the slots whose colour the mapping holds,
                        which keeps a series of pictures in tune; the mapping
                        may then be a short list of colours and their tones
                        ([colors] "#28D2D2" = "A4")
  --save-mapping FILE   write the slots' tones (and the picture's colours) as a
                        tone mapping (TOML)
  --stems DIR           also write one WAV file per sounding colour into DIR
                        (made if missing), named PICTURE-slotNN-RRGGBB.wav:
                        that colour's tone alone on the mix's scale, so that
                        the stems sum back to the mix
  --float               write the stems as 32-bit float rather than 16-bit, for
                        a finer rounding of each; both sum to the mix exactly
  --midi OUT.mid        also write a Standard MIDI File: a track per sounding
                        colour, named by slot, tone and colour (03 A4 #28D2D2),
                        with its note (bent to a free frequency), note on and
                        off where the colour starts and stops, its loudness as
                        velocity and expression (CC 11), as long as the sound,
                        and the scale's key signature; past 15 colours, the
                        next 15 go into OUT-2.mid, then OUT-3.mid, so that a
                        General MIDI player gives each a channel of its own
  --no-downgrade        keep the picture's colours; only the 32 lowest sound
  --tone SLOT=NOTE      give a slot a note: C C# D D# E F F# G G# A A# B, or a
                        flat (Db Eb Gb Ab Bb), with an octave 0 to 31, such as
                        3=A4 (440 Hz) or 3=Bb2; a note above E10 lies above
                        22050 Hz and is heard folded back at another pitch
  --tone SLOT=HZ        give a slot a frequency in hertz, 16 or more and below
                        22050, such as 3=441.5
  --disable SLOT        silence a slot
  --timbre SLOT=KIND    give a slot a timbre: sine (the default), triangle,
                        square, saw (band-limited, nothing folds back) or
                        noise (a band a third of an octave wide around the
                        tone); all=KIND gives it to every slot, such as all=saw
  --pan SLOT=P          place a slot between the speakers, from -1 (left)
                        through 0 (centre) to 1 (right), equal power, such as
                        3=-0.5; any pan off centre makes every file stereo
                        (the MIDI file then pans its tracks with CC 10)
  --spread              pan the sounding colours evenly from left to right in
                        slot order (each --pan then still applies)
  --fade MS             fade the sound in over its first and out over its last
                        MS milliseconds, 0 to 60000 (default 0: no fade)
  --bits DEPTH          16, 24 or float: the depth of a WAV file (16 or 24 for
                        FLAC) from the same float samples (default 16); Ogg,
                        Opus and MP3 are always encoded from the float mix
                        with a peak of -1 dBFS
  --dither              add triangular dither before rounding to 16 bits
  --palette             print the colours and their tones, and the pitch a tone
                        above 22050 Hz is heard at; convert nothing
  --play                play the sound through the default sound output once
                        it is written, to its end
  --reference           count and convert the plain, slow way, with the same
                        results (for benchmarking)
  --sound-info FILE     print what File > Open sound loads from a WAV file
                        (its rate, channels, bits, samples and duration), or
                        why it refuses it (exit status 1); convert nothing
  --channel SIDE        left or right: the channel of a stereo file that
                        --sound-info loads (default left)
  -h, --help            show this text
  --version             show the program's version

Slots are numbered 0 to 31. Whatever their order on the line, the note step (or
the scale) is applied first, then the mapping, then each --tone, then each
--disable, then each --timbre, the --spread and each --pan. Numbers are written with a
point as the decimal separator; a duration and a range are used in single
precision, as the window uses them. Tones take the same ranges in a mapping as
on the command line. When a sounding slot's tone lies above 22050 Hz, half the
sample rate (with the default note step, slots 21 to 31), one warning names the
slots and the pitches they are heard at.

Examples:
  sonopix-convert sea.bmp --scale "D minor pentatonic" --lowest D3 --highest D6
  sonopix-convert sea.bmp --save-mapping sea.toml --palette
  sonopix-convert dusk.bmp --mapping sea.toml --by-colour -o dusk.flac
  sonopix-convert sea.bmp --stems stems --float --midi sea.mid
  sonopix-convert dusk.bmp --mapping colours.toml --by-colour --tone 0=Bb2

While it converts, Ctrl-C stops after the current column; the file is still
written at full length, silent from there on. A second Ctrl-C ends at once.
While it plays, Ctrl-C stops the sound.

Exit status: 0 written; 1 the picture could not be read or converted, or the
file (or a stem, the MIDI file or the mapping) not written, or the mapping not
read, or the sound not played; 2 a bad command line; 130 stopped by
Ctrl-C, file written.
)";
}
