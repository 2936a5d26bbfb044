// optcheck: runs original and optimized functions side by side.
#pragma once
#include <string>

// count generated functions in the code generator's dialect, Book E or VLE.
std::string GenerateCorpus(int count, unsigned seed, bool vle);
