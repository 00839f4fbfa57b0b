#pragma once

#include "ConvertOptions.h"

#include <string>
#include <string_view>
#include <vector>

enum class CommandAction { Convert, ShowPalette, ShowSoundInfo, ShowHelp, ShowVersion, Fail };

struct CommandLine {
    CommandAction Action = CommandAction::Fail;
    ConvertOptions Options;
    std::string Error; // what is wrong with the line, when Action is Fail
};

// Reads the arguments after the program name. Options may come in any order, as "--name VALUE"
// or "--name=VALUE"; "--" ends the options.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);
