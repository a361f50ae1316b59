/*
 * Registers every session options class under the unit-qualified name the object factory builds
 * for it. A name that is already registered keeps its class, so whichever registration ran first
 * wins for that name.
 */
#include "session/USessionOptionClasses.h"

#include "core/UClassRegistry.h"
#include "session/UConvertSessionObjectFactory.h"
#include "session/UDestOptions.h"
#include "session/UDestSetContainOptions.h"
#include "session/UDestSetOptions.h"
#include "session/UItemMapOptions.h"
#include "session/USourceOptions.h"
#include "session/USourceSetChoiceOptions.h"
#include "session/USourceSetOptions.h"

namespace {

template <class T>
void RegisterIfMissing() {
    // The unit passed to the registry is the text before the first '.' of the qualified name; for
    // a name shaped "UX.TX" that is "UX".
    const std::string qualified = TConvertSessionObjectFactory::QualifiedNameOf(T::StaticClassName);
    if (IsClassRegistered(qualified)) return;
    RegisterClassType<T>(qualified.substr(0, qualified.find('.')));
}

}  // namespace

void RegisterSessionOptionClasses() {
    RegisterIfMissing<T1ItemSourceSetOptions>();
    RegisterIfMissing<TNItemSourceSetOptions>();
    RegisterIfMissing<TTableSourceOptions>();
    RegisterIfMissing<TQuerySourceOptions>();
    RegisterIfMissing<TSchemaChoiceOptions>();
    RegisterIfMissing<T1ItemDestSetOptions>();
    RegisterIfMissing<TNItemDestSetOptions>();
    RegisterIfMissing<TTableDestOptions>();
    RegisterIfMissing<TSchemaContainOptions>();
    RegisterIfMissing<T1To1ItemMapOptions>();
    RegisterIfMissing<TNTo1ItemMapOptions>();
    RegisterIfMissing<TNToNItemMapOptions>();
    RegisterIfMissing<TTableItemMapSourceColumnOptions>();
    RegisterIfMissing<TTableItemMapDestColumnOptions>();
}
