// How a logon form is used: the caption of its connect button, the texts of
// its status label and what a successful connect does to the form.
#pragma once

enum TFormUseMode { fumConfig = 0, fumSingleLogon = 1, fumMultiLogon = 2, fumSwitchLogon = 3 };
