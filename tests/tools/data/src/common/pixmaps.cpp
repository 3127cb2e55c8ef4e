// An include beside the file and one of the folder below: both allowed.
#include "common/launcher.h"
#include "pictures/logo.xpm"
