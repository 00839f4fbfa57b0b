// Any text as a tone mapping file. A text that is read must write back to a text that reads as
// the same mapping; a refused one must say on which line and why.

#include "music/ToneMappingFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const MappingRead read = ToneMappingFile::Parse(text);
    if (!read.Mapping) {
        if (!read.Error || !read.Error->starts_with("line ")) {
            std::fprintf(stderr, "a refusal without its line: %s\n", read.Error.value_or("").c_str());
            std::abort();
        }
        return 0;
    }
    const MappingRead again = ToneMappingFile::Parse(ToneMappingFile::Text(*read.Mapping));
    if (!again.Mapping || !(*again.Mapping == *read.Mapping)) {
        std::fprintf(stderr, "a mapping that does not read back as written: %s\n", again.Error.value_or("").c_str());
        std::abort();
    }
    return 0;
}
