#include "satelite.h"

namespace Brelt {

SatPreprocessor::~SatPreprocessor() {}

} // namespace Brelt
