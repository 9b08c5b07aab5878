// Which program folder (home: data/ and sauv/) a program works on when it
// starts. The runner (cli/main.cpp) and the desktop program (gui/main.cpp)
// both call program_home, so both have the same default; their --help print
// home_in_force.
//
// In order: the --home option; the environment variable TAVIRON_HOME; the
// executable's own folder when the executable runs from its build tree (the
// build writes kBuildTreeMarker beside it); otherwise, for an installed
// program, $XDG_DATA_HOME/taviron, or ~/.local/share/taviron when
// XDG_DATA_HOME is unset, empty or relative. The folder is created on first
// use (by the lock on its data/ folder), not here.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace taviron {

// The file the build writes beside each program it builds; installed copies
// are not beside it.
inline constexpr const char* kBuildTreeMarker = ".taviron-arbre-de-construction";

enum class HomeSource { Option, Environment, BuildTree, UserData };

struct ProgramHome {
  std::filesystem::path folder;  // absolute
  HomeSource source;
};

// An environment lookup: the variable's value, or nullptr when unset.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The home in force for `option` (the text given to --home, if any) and the
// executable's folder. Relative --home and TAVIRON_HOME are taken from the
// current folder; an empty TAVIRON_HOME counts as unset. Throws UserError
// with a French message on an empty --home and when nothing names a folder
// (an installed program with neither XDG_DATA_HOME nor an absolute HOME).
ProgramHome program_home(const std::optional<std::string>& option,
                         const std::filesystem::path& executable_folder,
                         const EnvironmentLookup& environment = nullptr);

// The refusal of a command that only reads (runner readers, the desktop
// program's --exporter) on a home folder that does not exist: it creates
// nothing.
std::string no_home_message(const std::filesystem::path& home);

// "Dossier du programme : <folder> (<where it comes from>)", for --help.
std::string home_in_force(const ProgramHome& home);

}  // namespace taviron
