// Country settings: the separators and clock form in effect.

#include "shell/vars/country.h"

namespace crvn {

CountryInfo gCountry;

}  // namespace crvn
