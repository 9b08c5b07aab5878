// Paths of the save folders: confinement of a folder to a root by path
// components, folder numbers and scenario file names taken from input, and
// the file that carries save_dir from one runner invocation to the next.
// Used by the two folder dialogs, the request files and the runner.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace taviron {

class Tbd;

// The files of the two fixed placements, saved with a structure when Simul = 1.
inline constexpr std::array<const char*, 2> kPlacementFiles = {"distrib_4.db", "distrib_5.db"};

// The path of `folder` relative to `root` ("." for the root itself) when
// `folder` lies at or below `root`: compared lexically on normalised
// components, and again after resolving the symbolic links of their existing
// parts, so that a link cannot lead out. nullopt when it lies outside.
std::optional<std::filesystem::path> relative_inside(const std::filesystem::path& root,
                                                     const std::filesystem::path& folder);

// `folder` when it lies at or below `root` (relative_inside), `root`
// otherwise: the folder a dialog's list may show.
std::filesystem::path confine_to(const std::filesystem::path& root, const std::filesystem::path& folder);

// True when `folder` lies strictly below `root`.
bool strictly_below(const std::filesystem::path& root, const std::filesystem::path& folder);

// A folder typed by the user relative to `root` ("struct/3", "result/rowa/2"):
// refused with UserError when empty, absolute, or holding quotes, backslashes,
// "." or ".." components. Returns root / text, normalised.
std::filesystem::path folder_from_input(const std::filesystem::path& root, const std::string& text);

// The folder as save_dir holds it: normalised, without trailing separator.
std::string folder_text(const std::filesystem::path& folder);

// A folder number: decimal digits only, at most 9 of them; "007" gives 7.
std::optional<int> parse_folder_number(std::string_view text);

// True for "interrog_<digits>.db" (1 to 9 digits): the names of scenario files.
bool is_scenario_name(std::string_view name);

// A path as messages show it: relative to the program folder
// ("sauv/struct/12/distrib.db"), or its last component when outside it.
std::string shown_path(const Tbd& bd, const std::filesystem::path& path);

// The file of the data folder that holds save_dir: data/save_dir.txt.
std::filesystem::path save_dir_file(const Tbd& bd);
// Writes save_dir (relative to sauv/, "struct/12") into save_dir_file when it
// lies under sauv/; a save_dir elsewhere is not recorded.
void remember_save_dir(const Tbd& bd);
// Sets save_dir from save_dir_file when the file names a folder under sauv/
// (checked like user input); otherwise leaves save_dir as it is.
void restore_save_dir(Tbd& bd);

}  // namespace taviron
