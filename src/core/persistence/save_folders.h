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
// `folder` lies at or below `root`, compared on normalised components, and
// no existing part of it below `root` is a symbolic link: the root itself may
// be a link the user made (sauv/ on another disk), nothing inside it may.
// nullopt when it lies outside or goes through a link.
std::optional<std::filesystem::path> relative_inside(const std::filesystem::path& root,
                                                     const std::filesystem::path& folder);

// The same comparison on the words of the paths alone: links not looked at.
std::optional<std::filesystem::path> lexically_inside(const std::filesystem::path& root,
                                                      const std::filesystem::path& folder);

// The first existing part of `path` strictly below `root` that is a symbolic
// link; nullopt when none is (or when `path` is not below `root`).
std::optional<std::filesystem::path> link_below(const std::filesystem::path& root,
                                                const std::filesystem::path& path);

// Why `file` may not be read as a file of a save: empty when it lies below
// sauv/ through no link; otherwise the French reason, naming the path as
// messages show it ("sauv/struct/3/distrib.db est un lien symbolique ...").
std::string save_file_fault(const Tbd& bd, const std::filesystem::path& file);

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

// The refusal of a link met below sauv/: "<shown> est un lien symbolique : ...".
std::string link_refusal(const Tbd& bd, const std::filesystem::path& link);

// The file in which earlier versions kept save_dir: data/save_dir.txt.
std::filesystem::path save_dir_file(const Tbd& bd);
// Writes `folder` (relative to sauv/, "struct/12") as the store's current
// save folder (table dossier_sauv), inside the caller's transaction when one
// is open, so that it commits with the tables of the same command; a folder
// elsewhere is not recorded.
void record_save_dir(Tbd& bd, const std::filesystem::path& folder);
// record_save_dir of save_dir.
void remember_save_dir(Tbd& bd);
// The bookkeeping a save or load commits with its tables, inside the
// caller's open transaction: `folder` as the current save folder, and the
// runner's pending record of the command (RunContext::pending_record), once.
void write_bookkeeping(Tbd& bd, const std::filesystem::path& folder);
// Sets save_dir from the store's row (or, in a home no writer has opened
// since, from data/save_dir.txt) when it names a folder under sauv/ (checked
// like user input); otherwise leaves save_dir as it is. UserError when
// data/save_dir.txt is a folder.
void restore_save_dir(Tbd& bd);
// Once, by a writer at start-up: data/save_dir.txt of an earlier version
// becomes the store's row (unless the store already holds one) and is
// removed. UserError when it is a folder or cannot be removed.
void migrate_save_dir_file(Tbd& bd);

}  // namespace taviron
