// The stand-in's directory of brands, dealerships and employees, and the replies built from it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace tools {

class Directory {
  public:
    // Reads the JSON directory file; throws std::runtime_error with the cause.
    explicit Directory(const std::filesystem::path& file);
    ~Directory();

    // The employee look-up reply for an identifier (the employee code or the numeric id). An
    // unknown identifier answers the same record shape with an empty emp_code.
    [[nodiscard]] std::string employeeDetail(const std::string& identifier) const;
    // The brand list reply; logo addresses start with logoBase ("http://host:port/media/brands/").
    [[nodiscard]] std::string brandList(const std::string& logoBase) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tools
