M7 DELAY BED AGAINST TERZAGHI
COLUMN 1 FIXED AT -1, COLUMN 2 STARTS AT 0; A STEADY PERIOD FIRST
         1         1         2         2         4

         1         0
INTERNAL 1 (FREE) -1
-1 1
    -999.0       0.0
INTERNAL 1.0 (FREE) -1
-1.0 0.0
       2.0        50      1.05        SS         0
       2.0        50      1.05        TR         0
