#pragma once

#include <gtest/gtest.h>

#include <string>

// Names each row of a parameterised test after the row's own name field, so that a failure
// says which case failed.
struct RowName {
    template <typename Row> std::string operator()(const testing::TestParamInfo<Row>& row) const {
        return std::string(row.param.name);
    }
};
