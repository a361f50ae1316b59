// Registers the source, destination and item map options classes of a
// session in the class registry under the names the session object factory
// constructs ("U" + name + ".T" + name). A class already registered under
// such a name is left as it is.
#pragma once

void RegisterSessionOptionClasses();
