/*
 * Turns failures into the French text a user reads. french_errno gives a short phrase for an errno
 * value, and user_message chooses its sentence by the exception's dynamic type, borrowing that
 * phrase for file-system and system errors. The type tests run in order and the first match
 * returns, so their order decides the wording.
 */
#include "store/errors.h"

#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>

namespace taviron {

std::string french_errno(int error_number) {
  switch (error_number) {
    case ENOENT:
      return "fichier ou dossier introuvable";
    case EACCES:
    case EPERM:
      return "permission refusée";
    case EEXIST:
      return "le fichier existe déjà";
    case ENOTDIR:
      return "un élément du chemin n'est pas un dossier";
    case EISDIR:
      return "c'est un dossier";
    case ENOTEMPTY:
      return "le dossier n'est pas vide";
    case ENOSPC:
      return "plus de place sur le disque";
    case EROFS:
      return "système de fichiers en lecture seule";
    case ENAMETOOLONG:
      return "nom trop long";
    case ELOOP:
      return "trop de liens symboliques";
    case EBUSY:
      return "ressource occupée";
    case EXDEV:
      return "le fichier est sur un autre disque";
    case EINVAL:
      return "argument invalide";
    case EIO:
      return "erreur d'entrée-sortie";
    case EMFILE:
    case ENFILE:
      return "trop de fichiers ouverts";
    case ENOMEM:
      return "mémoire insuffisante";
    case EAGAIN:
      return "ressource momentanément indisponible";
    // The number is kept when no case matches: 9999 gives "erreur système 9999".
    default:
      return "erreur système " + std::to_string(error_number);
  }
}

std::string user_message(const std::exception& e) {
  if (dynamic_cast<const TavironError*>(&e)) return e.what();
  // filesystem_error derives from system_error, so it has to be tested first; otherwise the branch
  // below would take it and the sentence would lose its separate path wording.
  if (const auto* fe = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
    // Either path may be empty and is then left out. With paths a and b the sentence reads
    // "Opération impossible sur le fichier a vers b : ...".
    std::string where = fe->path1().empty() ? std::string() : " " + fe->path1().string();
    if (!fe->path2().empty()) where += " vers " + fe->path2().string();
    return "Opération impossible sur le fichier" + where + " : " + french_errno(fe->code().value()) + " (" +
           fe->code().message() + ")";
  }
  if (const auto* se = dynamic_cast<const std::system_error*>(&e))
    return "Erreur système : " + french_errno(se->code().value()) + " (" + se->what() + ")";
  if (dynamic_cast<const std::bad_alloc*>(&e))
    return "Mémoire insuffisante : la commande ne peut pas aboutir";
  return std::string("Erreur inattendue (") + e.what() + ")";
}

}  // namespace taviron
