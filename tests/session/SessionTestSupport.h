// Helpers of the session tests: the product's factory, session file texts,
// and the class a factory operation chose (read from the registry's error
// while the class is not registered).
#pragma once

#include "session/UDEViDISessionObjectFactory.h"

#include <functional>
#include <memory>
#include <string>

namespace sessiontest {

// Lines joined with CR LF, each line ended.
inline std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

// The qualified class name an operation constructs: the real class name when
// it is registered, else the name in "Can not find class type: ...".
inline std::string ChosenClass(const std::function<std::unique_ptr<TObject>()>& make) {
    static const std::string prefix = "Can not find class type: ";
    try {
        std::unique_ptr<TObject> obj = make();
        return obj ? obj->ClassName() : "(none)";
    } catch (const std::exception& e) {
        const std::string msg = e.what();
        return msg.rfind(prefix, 0) == 0 ? msg.substr(prefix.size()) : "error: " + msg;
    }
}

inline std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace sessiontest
