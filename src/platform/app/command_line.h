// A small, strict command-line parser: every option is declared with its help text, unknown options and
// missing or malformed values are usage errors that name the option.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nl {

struct OptionSpec {
    std::string name;       // without the leading "--"
    std::string valueName;  // empty for a flag
    std::string help;
};

class CommandLine {
public:
    explicit CommandLine(std::vector<OptionSpec> options) : options_(std::move(options)) {}

    // Accepts "--name value", "--name=value" and positional words. False with error() set on misuse.
    bool Parse(const std::vector<std::string>& args);
    const std::string& error() const { return error_; }

    bool Has(std::string_view name) const { return values_.count(std::string(name)) > 0; }
    std::optional<std::string> Value(std::string_view name) const;
    // Integer option within [min, max]; false with error() set when malformed.
    bool IntValue(std::string_view name, long long min, long long max, long long& out);
    const std::vector<std::string>& positional() const { return positional_; }

    std::string Help() const;  // one line per option

private:
    const OptionSpec* Find(std::string_view name) const;
    std::vector<OptionSpec> options_;
    std::map<std::string, std::string> values_;
    std::vector<std::string> positional_;
    std::string error_;
};

}  // namespace nl
