// Sets (or, given no value, removes) an environment variable for the
// object's life; the old value comes back at its end.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class TEnvFor {
public:
    TEnvFor(const char* name, const std::optional<std::string>& value) : FName(name)
    {
        if (const char* old = std::getenv(name))
            FOld = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~TEnvFor()
    {
        if (FOld)
            ::setenv(FName.c_str(), FOld->c_str(), 1);
        else
            ::unsetenv(FName.c_str());
    }
    TEnvFor(const TEnvFor&) = delete;
    TEnvFor& operator=(const TEnvFor&) = delete;

private:
    std::string FName;
    std::optional<std::string> FOld;
};
