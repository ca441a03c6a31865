#include "base/jsonschema/jsonschema.hpp"

#include <gtest/gtest.h>
