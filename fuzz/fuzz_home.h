// The home the load fuzz target works in: a store holding a small tree and a
// whole save folder, sauv/struct/1, whose files agree with it. The target and
// the seed corpus writer (make_corpus) build it the same way.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace taviron::fuzz {

// The saved files an input may stand for, chosen by its first byte: the five
// files of "Charger structure", a fixed placement, and a scenario file of
// "Charger requête".
const std::vector<std::string>& slot_files();
// The slot of the scenario file (loaded by charger_requete).
constexpr std::size_t kScenarioSlot = 6;

// The folder of the save, relative to the home.
std::filesystem::path save_folder(const std::filesystem::path& home);

// Writes data/ and sauv/struct/1 into `home` (an empty folder). The saved
// files use 512-byte pages so that seeds made from them stay small.
void build_home(const std::filesystem::path& home);

}  // namespace taviron::fuzz
