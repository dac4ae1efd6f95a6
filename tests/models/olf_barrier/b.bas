OLF BARRIER: 1 X 3 OVERLAND NODES OF 10 BY 10, FLAT BED 10, HEADS 11, 10.6, 10.2
OVER FIXED CELLS AT HEAD 0, NO BED LEAKANCE; TWO PERIODS OF ONE STEP OF 100
         1         1         3         2         1

         1         0
CONSTANT        -1
    -999.0       0.0
CONSTANT       0.0
     100.0         1       1.0        TR         0
     100.0         1       1.0        TR         0
