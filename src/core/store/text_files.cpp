/*
 * Text goes to a temporary file beside the target, which replaces the target by rename only after
 * a successful flush; either failure attempts to delete the temporary and throws.
 */
#include "store/text_files.h"

#include <unistd.h>

#include <fstream>

#include "store/errors.h"

namespace taviron {

void write_text_atomically(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::path tmp = file;
  // The process id gives processes writing the same target different temporaries.
  tmp += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      throw UserError("Écriture impossible : " + file.string());
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    throw UserError("Écriture impossible : " + file.string());
  }
}

}  // namespace taviron
