// Exception types of the whole system. Store and conversion failures carry the
// engine's or the converter's message; UserError carries a French message meant
// for the user (shown in a message box or printed by the runner).
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace taviron {

// Base of every error the program raises on purpose.
class TavironError : public std::runtime_error {
 public:
  explicit TavironError(const std::string& message) : std::runtime_error(message) {}
};

// A failed store statement, a missing table, a refused row.
class StoreError : public TavironError {
 public:
  explicit StoreError(const std::string& message) : TavironError(message) {}
};

// A text that does not convert to the number the operation needs.
class ConversionError : public TavironError {
 public:
  explicit ConversionError(const std::string& message) : TavironError(message) {}
};

// A value refused by a field check or a command that cannot go on; the message
// is the program's own text, shown to the user as it stands.
class UserError : public TavironError {
 public:
  explicit UserError(const std::string& message) : TavironError(message) {}
};

// The French text of an errno value ("fichier ou dossier introuvable"), for
// messages that name a file; a value without its own sentence gives a
// general one with the number.
std::string french_errno(int error_number);

// The text a user is shown for any failure that reaches a command's entry
// point: the program's own French messages as they stand, a file-system
// failure as a French sentence naming its path with the system's text in
// parentheses, anything else as a French sentence with its text after it.
std::string user_message(const std::exception& e);

}  // namespace taviron
