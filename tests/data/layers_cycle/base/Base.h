#pragma once
// The bottom: includes no other folder.
