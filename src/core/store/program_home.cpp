/*
 * Picks the program folder by trying the sources from the most explicit to the most general and
 * returning at the first that gives one. The folder travels with its HomeSource, which
 * home_in_force later turns into French wording for the user. The disk is consulted for the build
 * marker, and nothing is created here.
 */
#include "store/program_home.h"

#include <cstdlib>

#include "store/errors.h"

namespace taviron {
namespace fs = std::filesystem;
namespace {

// Resolved against the current folder, then cleaned as text: "../x" from /a/b gives /a/x. The
// folder need not exist, and symbolic links are not followed.
fs::path absolute_folder(const std::string& text, const std::string& what) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(text), ec);
  if (ec)
    throw UserError("Dossier du programme invalide (" + what + ") : " + text + " (" +
                    french_errno(ec.value()) + ")");
  return p.lexically_normal();
}

// A variable that is set and not empty.
std::optional<std::string> set_variable(const EnvironmentLookup& environment, const char* name) {
  // An empty std::function tests false, so the default nullptr argument selects the process
  // environment.
  const char* v = environment ? environment(name) : std::getenv(name);
  if (!v || *v == '\0') return std::nullopt;
  return std::string(v);
}

}  // namespace

ProgramHome program_home(const std::optional<std::string>& option, const fs::path& executable_folder,
                         const EnvironmentLookup& environment) {
  if (option) {
    if (option->empty())
      throw UserError("L'option --home attend un dossier : le texte vide n'en désigne aucun");
    return {absolute_folder(*option, "--home"), HomeSource::Option};
  }
  if (auto v = set_variable(environment, "TAVIRON_HOME"))
    return {absolute_folder(*v, "TAVIRON_HOME"), HomeSource::Environment};
  std::error_code ec;
  // With the error_code overload, a marker that is missing or cannot be examined answers false,
  // and the search goes on instead of throwing.
  if (fs::is_regular_file(executable_folder / kBuildTreeMarker, ec))
    return {executable_folder.lexically_normal(), HomeSource::BuildTree};
  // The base directory rules of XDG: a relative value is ignored.
  if (auto v = set_variable(environment, "XDG_DATA_HOME"); v && fs::path(*v).is_absolute())
    return {(fs::path(*v) / "taviron").lexically_normal(), HomeSource::UserData};
  // With XDG_DATA_HOME=data and HOME=/home/u, the relative first value is passed over and the
  // result is /home/u/.local/share/taviron.
  if (auto v = set_variable(environment, "HOME"); v && fs::path(*v).is_absolute())
    return {(fs::path(*v) / ".local" / "share" / "taviron").lexically_normal(), HomeSource::UserData};
  throw UserError(
      "Aucun dossier du programme : donnez --home DIR, ou définissez TAVIRON_HOME, XDG_DATA_HOME ou HOME "
      "(un chemin absolu)");
}

std::string home_in_force(const ProgramHome& home) {
  const char* origin = "";
  // A new HomeSource needs its case here, otherwise the parentheses in the text stay empty.
  switch (home.source) {
    case HomeSource::Option:
      origin = "donné par --home";
      break;
    case HomeSource::Environment:
      origin = "donné par TAVIRON_HOME";
      break;
    case HomeSource::BuildTree:
      origin = "celui de l'exécutable, lancé depuis son dossier de construction";
      break;
    case HomeSource::UserData:
      origin = "le dossier de données de l'utilisateur, $XDG_DATA_HOME/taviron ou ~/.local/share/taviron";
      break;
  }
  return "Dossier du programme : " + home.folder.string() + " (" + origin + ")";
}

std::string no_home_message(const std::filesystem::path& home) {
  return "Le dossier du programme " + home.string() +
         " n'existe pas : une commande qui ne fait que lire ne crée rien";
}

}  // namespace taviron
