// Provisional set and item map options, registered under the names of the
// real classes only while no class of that name is registered: they keep the
// session keys of their convert type as plain texts, in the session's key
// order, so sessions can be made, saved, loaded and compared before the
// catalogue-backed options exist. They read no catalogue and no rows.
#pragma once

void RegisterSessionStandIns();
