/*
 * Holds the session object factory pointer and the standard date-time flag in file-scope
 * variables. They start as null and false, and the setters simply overwrite them without locking
 * or taking ownership.
 */
#include "core/UConvertGlobalStore.h"

namespace {
TConvertSessionObjectFactory* sessionFactory = nullptr;
bool useStandardDateTimeText = false;
}  // namespace

TConvertSessionObjectFactory* GlobalSessionObjectFactory() { return sessionFactory; }
void SetGlobalSessionObjectFactory(TConvertSessionObjectFactory* factory) { sessionFactory = factory; }
bool GlobalUseStandardDateTimeText() { return useStandardDateTimeText; }
void SetGlobalUseStandardDateTimeText(bool value) { useStandardDateTimeText = value; }
