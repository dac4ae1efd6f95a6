ROW MODEL R, TWO STEADY PERIODS: THE SECOND REUSES THE SUBSURFACE SPECIFIED HEADS
AND NAMES TWO OVERLAND ENTRIES, WHICH DO NOT ACT WITHOUT OVERLAND FLOW
         1         1        11         2         4

         1         0
CONSTANT         1
    -999.0       0.0
CONSTANT       95.0
       1.0         1       1.0                   0
       1.0         1       1.0                   0
