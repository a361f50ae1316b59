// The process-wide registry of classes constructible by qualified name
// ("Unit.Class", matched case-insensitively), and the per-kind lookup built on it: kind names are
// normalised, composed with a role into "U" + kind + role + ".T" + kind + role,
// constructed, and checked against the role's base class.
// Invariant: registration happens during start-up; afterwards it is read-only.
#pragma once

#include "core/UObject.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using TObjectConstructor = std::function<std::unique_ptr<TObject>(TObject* owner)>;

// Makes the class findable as unit + "." + className.
void RegisterClassType(const std::string& unitName, const std::string& className, TObjectConstructor ctor);

template <class T>
void RegisterClassType(const std::string& unitName) {
    RegisterClassType(unitName, T::StaticClassName, [](TObject*) { return std::unique_ptr<TObject>(new T()); });
}

bool IsClassRegistered(const std::string& qualifiedName);
std::vector<std::string> RegisteredClassNames();

// Looks the name up and constructs; an unknown name logs and raises
// "Can not find class type: " + name.
std::unique_ptr<TObject> CreateObject(const std::string& qualifiedName);
std::unique_ptr<TObject> CreateComponent(const std::string& qualifiedName, TObject* owner);

// Lower-cases and maps texts containing postgres, sql server, mysql, sqlite or
// dbf (first hit wins) to the framework's kind names; others stay unchanged.
std::string NormalizeDBKind(const std::string& kind);
// The data access provider name for a kind ("SQL Server", "MySQL", ...).
std::string ProviderNameOfKind(const std::string& kind);
std::string QualifiedClassName(const std::string& kind, const std::string& role);

[[noreturn]] void RaiseCastError(const std::string& declaredType, const std::string& baseName,
                                 const std::string& realType);

// Creates the registered class of a kind and role and checks it derives from
// TBase; baseName is the base class name used in the cast error text.
template <class TBase>
std::unique_ptr<TBase> CreateKindObject(const std::string& kind, const std::string& role, const std::string& baseName,
                                        TObject* owner = nullptr, const std::string& declaredType = "TObject") {
    std::unique_ptr<TObject> obj = CreateComponent(QualifiedClassName(kind, role), owner);
    if (auto* typed = dynamic_cast<TBase*>(obj.get())) {
        obj.release();
        return std::unique_ptr<TBase>(typed);
    }
    RaiseCastError(declaredType, baseName, obj->ClassName());
}
