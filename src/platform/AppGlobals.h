#pragma once
// Values published process-wide by the application object.
namespace qm {

// Whether date, time and timestamp values are read as fixed
// "yyyy-mm-dd hh:nn:ss" text rather than locale text (false until the
// application object publishes its choice).
bool UseIsoDateTimeText();
void SetUseIsoDateTimeText(bool value);

// The "Do not show on start" setting of the start dialog, read once at
// start-up from the registry value "NotShowLaunch".
bool NotShowLaunch();
void SetNotShowLaunch(bool value);

}  // namespace qm
