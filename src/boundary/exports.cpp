// Exported items of fixed, trivial behaviour.
#include "Orvel.h"

COrvel::COrvel() {}

COrvel& COrvel::operator=(const COrvel&) { return *this; }

int fnOrvel() { return 42; }

int nOrvel = 0;
