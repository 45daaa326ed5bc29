// pdatool's advice on what the library reports: the library states the
// fact ("exists"), pdatool says what to do about it in terms of its options
// ("--force replaces it").
#pragma once

#include <string>

#include "lumpda_batch.hpp"

// The note's text with pdatool's advice on its kind, where the note says.
std::string AdvisedText(const lumpda::ConversionNote& note);

// The advice on options that cannot go together when the batch is planned.
const char* PlanAdvice();
