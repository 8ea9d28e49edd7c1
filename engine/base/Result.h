// Result<T>: a value or an error message that names the file and the fault.
// For I/O and parsing; programmer errors are asserts, not Results.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace engine {

struct Error {
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : data_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool Ok() const { return data_.index() == 0; }
  explicit operator bool() const { return Ok(); }

  T& Value() & { return std::get<0>(data_); }
  const T& Value() const& { return std::get<0>(data_); }
  T&& Value() && { return std::get<0>(std::move(data_)); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }
  T& operator*() { return Value(); }
  const T& operator*() const { return Value(); }

  [[nodiscard]] const std::string& ErrorMessage() const { return std::get<1>(data_).message; }

 private:
  std::variant<T, Error> data_;
};

// Result<void>: success or an error.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool Ok() const { return !error_.has_value(); }
  explicit operator bool() const { return Ok(); }
  [[nodiscard]] const std::string& ErrorMessage() const { return error_->message; }

 private:
  std::optional<Error> error_;
};

inline Error MakeError(std::string message) {
  return Error{std::move(message)};
}

}  // namespace engine
