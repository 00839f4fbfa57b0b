#pragma once

#include <filesystem>
#include <string>

// The converter of the same build and the floor program, named by the build.
constexpr const char* kConvertProgram = SONOPIX_CONVERT_PROGRAM;
constexpr const char* kFloorProgram = SONOPIX_FLOOR_PROGRAM;

// A fresh directory for the generated pictures and the written sounds, removed at the end.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool Ok() const { return !m_Path.empty(); }
    std::string operator/(const std::string& name) const { return (m_Path / name).string(); }

private:
    std::filesystem::path m_Path;
};

// The pictures of the whole-job benchmarks, made once per run: a 24-megapixel JPEG and a
// 1080p bitmap, each of 32 colours after the census. Error says what failed.
struct JobFiles {
    JobFiles();

    ScratchDirectory Directory;
    std::string Jpeg;
    std::string Bitmap;
    std::string Error;
};

const JobFiles& Files();
