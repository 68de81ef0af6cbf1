/*
 * Turns a ValueField into a writable span over the matching array inside the caller's
 * RunParameters, usable while that object lives; length_text has no array and gives an empty span.
 */
#include "driver/selected_field.h"

std::span<char> text_field(RunParameters& parameters, ValueField field)
{
    switch (field) {
    case ValueField::key_file:
        return parameters.key_file;
    case ValueField::parameter_file:
        return parameters.parameter_file;
    case ValueField::crypted_file:
        return parameters.crypted_file;
    case ValueField::plain_file:
        return parameters.plain_file;
    case ValueField::authentication:
        return parameters.authentication;
    case ValueField::length_text:
        break;
    }
    return {};
}
