/*
 * Takes a Document through opening a picture, converting it, saving and loading, and checks its
 * state, the changes it tells and the files it writes. The fixture opens a picture of three
 * stripes with a short duration set, so a test can go straight on to Convert. From there the path
 * runs from the picture's colours and their tones to samples and on to a sound file. A freshly
 * opened picture has no sound, so tests about keeping or losing one convert first. TChangeLog
 * listens as an observer, and snapshots carry a conversion's input to other threads.
 */
#include "document/Document.h"

#include "core/TBitmap.h"
#include "formats/bmp/BitmapFile.h"
#include "media/WaveSignal.h"
#include "music/Scale.h"
#include "music/ToneMapping.h"
#include "palette/census/ColorCensus.h"
#include "tests/support/ScratchFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Red sorts below blue in the document's table, which the census test relies on: it stores the
// blue stripe first and still expects red in slot 0.
constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kGreen = MakeColor(0, 255, 0);
constexpr TColor kBlue = MakeColor(0, 0, 255);

// Writes a bitmap of vertical stripes of the colours, each columnsEach wide, 8 rows high.
std::string WriteStripes(const TScratchFolder& folder, const std::string& name, const std::vector<TColor>& colours,
                         int columnsEach = 4)
{
    // The width follows from the list: three colours at 4 columns each give the 12 pixels that
    // later tests expect.
    TBitmap bitmap(static_cast<int>(colours.size()) * columnsEach, 8);
    // Integer division picks the stripe: with 4 columns each, columns 0 to 3 take colour 0 and
    // column 5 takes colour 1.
    for (int x = 0; x < bitmap.Width(); ++x)
        for (int y = 0; y < bitmap.Height(); ++y)
            bitmap.SetPixel(x, y, colours[static_cast<std::size_t>(x / columnsEach)]);
    const std::string path = folder / name;
    // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that
    // returns void.
    EXPECT_EQ(SaveBitmapFile(bitmap, path), std::nullopt);
    return path;
}

// Records what a document tells.
class TChangeLog {
public:
    // Subscribes at once, so a log made after the set-up steps holds just what the step under test
    // tells. The callback keeps a pointer to this object, which is why copying is deleted below.
    explicit TChangeLog(Document& document) : m_Document(document)
    {
        m_nObserver = document.Observe([this](DocumentChange change) { m_Changes.push_back(change); });
    }
    // Unsubscribes before m_Changes is destroyed; otherwise a later change would be pushed into a
    // dead vector.
    ~TChangeLog() { m_Document.Forget(m_nObserver); }
    TChangeLog(const TChangeLog&) = delete;
    TChangeLog& operator=(const TChangeLog&) = delete;

    // Hands over the changes in the order they were heard and leaves an empty list, so a second
    // call returns just what came in between.
    std::vector<DocumentChange> Take() { return std::exchange(m_Changes, {}); }

private:
    // Not owned: the document must outlive the log. A log declared after its document is destroyed
    // before it, which keeps this true.
    Document& m_Document;
    // The number Observe returned, which Forget needs to find this observer again.
    int m_nObserver = 0;
    std::vector<DocumentChange> m_Changes;
};

// Gives a test a document with a readable three-colour picture open and nothing converted yet.
class DocumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_Settings.DurationS = 0.25; // a short sound keeps the tests quick
        m_Document.SetSettings(m_Settings);
        m_Picture = WriteStripes(m_Folder, "sea.bmp", {kRed, kGreen, kBlue});
        // Opening returns an optional error, so false means success. A failure here ends the
        // set-up, and the test body is not run.
        ASSERT_FALSE(m_Document.OpenPicture(m_Picture, "sea.bmp"));
    }

    // Declared first and so destroyed last: the folder is still there while the document is torn
    // down.
    TScratchFolder m_Folder;
    ConversionSettings m_Settings;
    Document m_Document;
    std::string m_Picture;
};

// Each step tells exactly the parts it changed, once each, and a step that changes nothing
// tells nothing: a live view reconverts on each of them.
TEST_F(DocumentTest, EachStepTellsThePartsItChanged)
{
    // Slot 0 asks for a colour that none of the stripes has. Applied by slot it still changes the
    // tones; applied by colour it matches nothing and returns 0.
    ToneMapping foreign;
    foreign.Slots[0].Color = MakeColor(1, 2, 3);
    // A step and the exact list it must tell, in order. An empty list means that the step has to
    // stay silent.
    struct Case {
        const char* Name;
        std::function<void(Document&)> Step;
        std::vector<DocumentChange> Changes;
    };
    // Opening the same file again still tells three changes, while setting equal settings tells
    // none. In the refused conversion the one change comes from SetSettings, and in the saving
    // case it comes from Convert, so neither the refusal nor the save may add another.
    const Case cases[] = {
        {"opening a picture", [&](Document& d) { d.OpenPicture(m_Picture, "sea.bmp"); },
         {DocumentChange::Picture, DocumentChange::Sound, DocumentChange::Tones}},
        {"a picture that cannot be read", [&](Document& d) { d.OpenPicture(m_Folder / "missing.bmp", "missing.bmp"); },
         {}},
        {"new settings", [&](Document& d) { d.SetSettings({1.0, 40.0, true}); }, {DocumentChange::Settings}},
        {"the same settings again", [&](Document& d) { d.SetSettings(m_Settings); }, {}},
        {"a slot's tone", [](Document& d) { d.SetTone(1, TColorTone()); }, {DocumentChange::Tones}},
        {"the note step", [](Document& d) { d.AssignNoteStep(12); }, {DocumentChange::Tones}},
        {"a scale", [](Document& d) { d.AssignScale(*Scale::FromName("D minor pentatonic"), 38, std::nullopt); },
         {DocumentChange::Tones}},
        {"a mapping by slot", [&](Document& d) { d.ApplyMapping(foreign, false); }, {DocumentChange::Tones}},
        {"a mapping by colour that holds none of the colours",
         [&](Document& d) { EXPECT_EQ(d.ApplyMapping(foreign, true), 0); }, {}},
        {"a conversion", [](Document& d) { d.Convert(); }, {DocumentChange::Sound}},
        {"a conversion that is refused", [](Document& d) { d.SetSettings({-1.0, 60.0, true}); d.Convert(); },
         {DocumentChange::Settings}},
        {"saving the sound", [&](Document& d) { d.Convert(); d.SaveSound(m_Folder / "sea.wav"); },
         {DocumentChange::Sound}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new document for each case, so no step inherits the settings, tones or sound of the
        // one before.
        Document document;
        document.SetSettings(m_Settings);
        ASSERT_FALSE(document.OpenPicture(m_Picture, "sea.bmp"));
        // Made after the settings and the opening, whose own changes must not be counted.
        TChangeLog log(document);
        c.Step(document);
        EXPECT_EQ(log.Take(), c.Changes);
    }
}

TEST_F(DocumentTest, OpeningTakesTheCensusAndEmptiesTheSound)
{
    // A sound has to exist first, or its absence after the opening would prove nothing.
    m_Document.Convert();
    ASSERT_TRUE(m_Document.HasSamples());
    // The name shown and the path differ in case on purpose: the caption must take the name as
    // given, and GetPath the real path.
    ASSERT_FALSE(m_Document.OpenPicture(WriteStripes(m_Folder, "dusk.bmp", {kBlue, kRed}), "DUSK.BMP"));
    EXPECT_EQ(m_Document.GetCaption(), "Sonopix: DUSK.BMP [2 colors]");
    EXPECT_EQ(m_Document.GetPath(), m_Folder / "dusk.bmp");
    EXPECT_EQ(m_Document.GetTable().ColorCount, 2);
    EXPECT_EQ(m_Document.GetTable().Tones[0].GetColor(), kRed); // ascending colour order
    EXPECT_EQ(m_Document.GetSound(), nullptr);
    EXPECT_FALSE(m_Document.IsUnsaved());
}

// A file that gives no picture leaves the picture, its table, the sound and the caption.
TEST_F(DocumentTest, APictureThatCannotBeReadChangesNothing)
{
    m_Document.Convert();
    // Two bytes that start like a bitmap fail as a damaged file, with Undecoded false. The text
    // under a .jpg name gives Undecoded true instead.
    WriteFile(m_Folder / "broken.bmp", "BM");
    WriteFile(m_Folder / "photo.jpg", "not a picture");
    struct Case {
        std::string Path;
        bool Undecoded;
    };
    const Case cases[] = {{m_Folder / "missing.bmp", false}, {m_Folder / "broken.bmp", false},
                          {m_Folder / "photo.jpg", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        const std::optional<PictureLoadError> error = m_Document.OpenPicture(c.Path, "x");
        // Stops here when no error came back, since the lines below dereference it.
        ASSERT_TRUE(error);
        EXPECT_NE(error->Reason, "");
        EXPECT_EQ(error->Undecoded, c.Undecoded);
        EXPECT_EQ(m_Document.GetCaption(), "Sonopix: sea.bmp [3 colors]");
        EXPECT_EQ(m_Document.GetPath(), m_Picture);
        EXPECT_EQ(m_Document.GetTable().ColorCount, 3);
        EXPECT_EQ(m_Document.GetPicture()->GetWidth(), 12);
        EXPECT_TRUE(m_Document.HasSamples());
    }
}

// The document's one sequence gives the bytes of the plain steps: the census, the conversion,
// the sound object's scaling and its WAV file.
TEST_F(DocumentTest, ConvertingAndSavingGivesTheSoundObjectsFile)
{
    // Default-constructed tables take their notes from the process-wide sequence, so both
    // are given the same notes.
    m_Document.AssignNoteStep(5);
    // Uses the fixture's settings, the same DurationS and RangeDb that are passed by hand to
    // ConvertPicture below.
    ASSERT_FALSE(m_Document.Convert().Error);
    ASSERT_FALSE(m_Document.SaveSound(m_Folder / "document.wav"));

    TBitmap picture;
    ASSERT_EQ(LoadBitmapFile(picture, m_Picture), std::nullopt);
    ColorTable table;
    // The notes go in before the colours are counted, and with the same step of 5 as the
    // document's, so that both tables sound alike.
    AssignNotes(5, table.Tones.data(), kColorTableSize);
    CountColors("sea.bmp", picture.Canvas(), picture.Width(), picture.Height(), true, table);
    const ConversionResult result =
        ConvertPicture(picture.Canvas(), picture.Width(), picture.Height(), table, m_Settings.DurationS, m_Settings.RangeDb);
    WaveSignal sound;
    // The length is set before the floats are copied in, so the buffer has room for the samples.
    ASSERT_TRUE(sound.SetLength(static_cast<int>(result.Samples.size())));
    sound.FillFromFloats(result.Samples.data(), 44100, 1);
    ASSERT_FALSE(sound.SaveFile((m_Folder / "object.wav").c_str()));

    // A plain PCM WAV header takes 44 bytes, so a larger file holds samples. Without this check
    // two equally empty files would compare equal.
    EXPECT_GT(ReadFile(m_Folder / "document.wav").size(), 44u);
    EXPECT_EQ(ReadFile(m_Folder / "document.wav"), ReadFile(m_Folder / "object.wav"));
}

// The window's document keeps the samples alone; what it saves is what a document that keeps
// the floats as well saves, byte for byte.
TEST_F(DocumentTest, ADocumentThatKeepsNoFloatsSavesTheSameFiles)
{
    Document samplesOnly;
    // Set before the conversion, so that the floats are already dropped when the files are saved.
    samplesOnly.KeepFloats(false);
    samplesOnly.SetSettings(m_Settings);
    // Both tables are given the same notes (a new table takes the process's next ones).
    for (Document* document : {&m_Document, &samplesOnly}) {
        document->AssignNoteStep(5);
        ASSERT_FALSE(document->OpenPicture(m_Picture, "sea.bmp"));
        ASSERT_FALSE(document->Convert().Error);
    }
    // Both documents save under the same extension, and the bytes are compared pair by pair.
    for (const char* extension : {".wav", ".flac", ".mp3"}) {
        SCOPED_TRACE(extension);
        ASSERT_FALSE(m_Document.SaveSound(m_Folder / (std::string("both") + extension)));
        ASSERT_FALSE(samplesOnly.SaveSound(m_Folder / (std::string("samples") + extension)));
        EXPECT_GT(ReadFile(m_Folder / (std::string("samples") + extension)).size(), 44u);
        EXPECT_EQ(ReadFile(m_Folder / (std::string("both") + extension)),
                  ReadFile(m_Folder / (std::string("samples") + extension)));
    }
}

TEST_F(DocumentTest, AConvertedSoundIsUnsavedUntilASaveSucceeds)
{
    EXPECT_FALSE(m_Document.IsUnsaved());
    const ConversionReport report = m_Document.Convert();
    ASSERT_FALSE(report.Error);
    EXPECT_GT(report.SampleCount, 0);
    // The count in the report must be the length of the stored samples, not an estimate.
    EXPECT_EQ(static_cast<std::size_t>(report.SampleCount), m_Document.GetSound()->Samples.size());
    EXPECT_TRUE(m_Document.IsUnsaved());

    // The parent folder does not exist, so the file cannot be created; the message must name this
    // path and then give a reason.
    const std::string unwritable = m_Folder / "no-such-folder/sea.wav";
    const std::optional<std::string> error = m_Document.SaveSound(unwritable);
    ASSERT_TRUE(error);
    EXPECT_THAT(*error, testing::StartsWith("Can not create " + unwritable + ": "));
    // A failed save must not clear the mark, or the sound could be lost without a warning.
    EXPECT_TRUE(m_Document.IsUnsaved());
    EXPECT_FALSE(m_Document.SaveSound(m_Folder / "sea.wav"));
    EXPECT_FALSE(m_Document.IsUnsaved());
}

TEST_F(DocumentTest, ARefusedConversionKeepsTheSoundAndSaysWhy)
{
    m_Document.Convert();
    // Holding this pointer keeps the old sound alive, so a new one cannot take its address. The
    // comparison at the end therefore shows that the very same object stayed, not just equal
    // samples.
    const std::shared_ptr<const Sound> before = m_Document.ShareSound();
    // SetSettings accepts the negative duration; it is Convert that refuses it.
    m_Document.SetSettings({-1.0, 60.0, true});
    const ConversionReport report = m_Document.Convert();
    ASSERT_TRUE(report.Error);
    EXPECT_NE(*report.Error, "");
    EXPECT_EQ(m_Document.ShareSound(), before);
}

TEST_F(DocumentTest, ALoadedSoundTakesThePlaceOfThePicture)
{
    m_Document.Convert();
    const std::vector<short> samples = m_Document.GetSound()->Samples;
    const std::string path = m_Folder / "take.wav";
    ASSERT_FALSE(m_Document.SaveSound(path));

    // A second document with a picture of its own, so that the loss of the picture and its colours
    // can be seen.
    Document document;
    ASSERT_FALSE(document.OpenPicture(m_Picture, "sea.bmp"));
    ASSERT_FALSE(document.LoadSound(path));
    EXPECT_FALSE(document.HasPicture());
    EXPECT_EQ(document.GetTable().ColorCount, 0);
    EXPECT_EQ(document.GetCaption(), "Sonopix: take.wav");
    ASSERT_NE(document.GetSound(), nullptr);
    EXPECT_EQ(document.GetSound()->Samples, samples);
    EXPECT_EQ(document.GetSound()->RateHz, 44100);
    // The samples came from a file, so there is nothing to save.
    EXPECT_FALSE(document.IsUnsaved());
}

// What a live view needs: a snapshot converts the same on another thread whatever the
// document does meanwhile, and two conversions at once agree.
TEST_F(DocumentTest, ASnapshotConvertsOnOtherThreadsAsTheDocumentWouldHave)
{
    // Taken before Convert and before the changes below, so it holds the same input as the
    // conversion that gives the expected samples.
    const ConversionInput snapshot = m_Document.Snapshot();
    const std::shared_ptr<const TBitmap> pixels = m_Document.SharePixels();
    // The same address: the pixels are shared with the document, not copied.
    ASSERT_EQ(pixels.get(), m_Document.GetPicture()->GetBitmap());
    m_Document.Convert();
    const std::vector<short> expected = m_Document.GetSound()->Samples;
    // Notes, settings and picture all change from here on. A snapshot that still looked into the
    // document would now give other samples.
    m_Document.AssignNoteStep(1);
    m_Document.SetSettings({2.0, 10.0, true});
    ASSERT_FALSE(m_Document.OpenPicture(WriteStripes(m_Folder, "other.bmp", {kGreen}), "other.bmp"));

    ConvertedSound first, second;
    // Both threads read the one snapshot and write to separate results, so they need no lock.
    std::thread a([&] { first = ConvertSnapshot(snapshot); });
    std::thread b([&] { second = ConvertSnapshot(snapshot); });
    // Both are joined before the first assertion: a failed ASSERT returns, and destroying a thread
    // that is still joinable ends the program.
    a.join();
    b.join();
    ASSERT_FALSE(first.Error);
    ASSERT_FALSE(second.Error);
    EXPECT_EQ(first.Result.Samples, expected);
    EXPECT_EQ(second.Result.Samples, expected);
    // The first picture's pixels outlive its place in the document.
    EXPECT_EQ(pixels->Width(), 12);
    EXPECT_EQ(pixels->Pixel(0, 0), kRed);
}

// A live view keeps only the result of the latest snapshot: every change of what a conversion
// reads makes a new generation, and the sound a conversion fills in makes none.
TEST_F(DocumentTest, EveryChangeOfWhatAConversionReadsIsANewGeneration)
{
    std::vector<std::uint64_t> generations{m_Document.Snapshot().Generation};
    // Takes a new snapshot and compares it with the last number kept, then keeps the new one, so
    // the numbers have to rise strictly from step to step.
    const auto expectNew = [&](const char* step) {
        SCOPED_TRACE(step);
        const std::uint64_t generation = m_Document.Snapshot().Generation;
        EXPECT_GT(generation, generations.back());
        generations.push_back(generation);
    };
    m_Document.AssignNoteStep(2);
    expectNew("the note step");
    m_Document.SetSettings({1.0, 30.0, true});
    expectNew("the settings");
    ASSERT_FALSE(m_Document.OpenPicture(m_Picture, "sea.bmp"));
    expectNew("a picture");
    // Neither a conversion nor settings equal to the current ones may raise the number, or a live
    // view would throw away a result that is still right.
    m_Document.Convert();
    m_Document.SetSettings({1.0, 30.0, true});
    EXPECT_EQ(m_Document.Snapshot().Generation, generations.back()) << "a sound, or settings as they were";
}

TEST_F(DocumentTest, ASnapshotWithoutAPictureConvertsNothing)
{
    // With no picture the conversion must report an error and leave the samples empty.
    Document empty;
    const ConvertedSound converted = ConvertSnapshot(empty.Snapshot());
    EXPECT_TRUE(converted.Error);
    EXPECT_THAT(converted.Result.Samples, IsEmpty());
}

TEST_F(DocumentTest, AForgottenObserverHearsNoMore)
{
    std::vector<int> heard;
    const int first = m_Document.Observe([&](DocumentChange) { heard.push_back(1); });
    // Declared before the callback that captures it, because the number is known only once Observe
    // has returned.
    int second = 0;
    // An observer may forget itself while it hears a change; the others still hear it.
    second = m_Document.Observe([&](DocumentChange) {
        heard.push_back(2);
        m_Document.Forget(second);
    });
    // Registered after the observer that removes itself, so it would be the one skipped if the
    // removal upset the walk through the observers.
    m_Document.Observe([&](DocumentChange) { heard.push_back(3); });
    // The first change reaches 1, 2 and 3, and 2 leaves while hearing it. After 1 is forgotten the
    // second change reaches 3 alone, which gives 1, 2, 3, 3.
    m_Document.AssignNoteStep(3);
    m_Document.Forget(first);
    m_Document.AssignNoteStep(4);
    EXPECT_THAT(heard, ElementsAre(1, 2, 3, 3));
}

} // namespace
