// iconv(3) called the same way on every system.
#pragma once

#include <iconv.h>

#include <cstddef>

namespace starsign {

// iconv takes `char**` for its input on some systems and `const char**` on others.
template <typename Input>
std::size_t callIconv(std::size_t (*convert)(iconv_t, Input, std::size_t*, char**, std::size_t*),
                      iconv_t cd, const char** in, std::size_t* inLeft, char** out,
                      std::size_t* outLeft) {
  return convert(cd, const_cast<Input>(in), inLeft, out, outLeft);
}

}  // namespace starsign
