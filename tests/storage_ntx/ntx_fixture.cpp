/*
 * Joins a padded ten-byte code and a four-place record number.
 */
#include "ntx_fixture.h"

#include "core/text.h"

std::string codeKey(const std::string& code, uint32_t recno) {
  return ntx::keyFromText(code, 10) + STR(double(recno), 4, 0);
}
