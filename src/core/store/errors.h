// Exception types of the whole system. Store and conversion failures carry the
// engine's or the converter's message; UserError carries a French message meant
// for the user (shown in a message box or printed by the runner).
#pragma once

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

}  // namespace taviron
