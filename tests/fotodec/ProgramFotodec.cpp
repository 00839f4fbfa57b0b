// The test programs open pictures as the programs do: with the program's decoding library, made
// when the tests start and released when they end.

#include "media/TFotodec.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ProgramFotodecEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_pFotodec = std::make_unique<ProgramFotodec>(); }
    void TearDown() override { m_pFotodec.reset(); }

private:
    std::unique_ptr<ProgramFotodec> m_pFotodec;
};

// Registered before main(); the library itself is loaded only when the tests start.
[[maybe_unused]] const ::testing::Environment* const kProgramFotodec =
    ::testing::AddGlobalTestEnvironment(new ProgramFotodecEnvironment);

} // namespace
