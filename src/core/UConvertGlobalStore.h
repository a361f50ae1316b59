// Process-wide references set once by the application object while it is
// constructed. The stores own nothing.
#pragma once

class TConvertSessionObjectFactory;

TConvertSessionObjectFactory* GlobalSessionObjectFactory();
void SetGlobalSessionObjectFactory(TConvertSessionObjectFactory* factory);

// Readers deliver dates and times in the fixed texts when this is set.
bool GlobalUseStandardDateTimeText();
void SetGlobalUseStandardDateTimeText(bool value);
