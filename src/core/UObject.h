// Root of every class that the class registry can construct by name, and the
// silent abort. Registered classes report their own class name so that the
// registry can word its cast errors with the real type.
#pragma once

#include <exception>
#include <string>

class TObject {
public:
    virtual ~TObject() = default;
    virtual std::string ClassName() const { return "TObject"; }
};

// Declares ClassName() for a class derived from TObject.
#define BM_CLASS_NAME(name)                               \
    static constexpr const char* StaticClassName = #name; \
    std::string ClassName() const override { return #name; }

// Abandons an operation without any message; boundaries swallow it quietly.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
