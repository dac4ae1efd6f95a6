LINK FLOW: A SEGMENT FED 1 AT C = 1 DRAINS THROUGH A CHANNEL-STRUCTURE LINK INTO A SEGMENT FIXED
AT 11; FIXED CELLS BENEATH; STEADY FLOW, 20 STEPS OF 50
         1         1         2         1         4         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT 0.0
    1000.0        20       1.0
