JUNCTION MIXING: TWO TRIBUTARIES OF TWO SEGMENTS, 1 AT C = 1 AND 1 AT C = 0, JOIN A MAIN
REACH OF THREE, THE LAST FIXED; FIXED CELLS BENEATH; STEADY FLOW, 20 STEPS OF 50
         1         1         7         1         4         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT 0.0
    1000.0        20       1.0
