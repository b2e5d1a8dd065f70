#pragma once

class TMaskEdit;

// The check every number field gets when it is left: a number outside 0..largest is reported
// and replaced by 0. A text that does not convert raises EConvertError. A field the user has not
// changed since the program filled it is not checked.
void CheckNumberField(TMaskEdit* field, int largest);

// Tells a screen reader the field's valid values, in the words of the check's message.
void DescribeNumberField(TMaskEdit* field, int largest);
