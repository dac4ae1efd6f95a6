OLDER STREAM MANNING DEPTH: ONE LAYER, ONE ROW, THREE COLUMNS OF 100 BY 100
STREAMS OVER THE INACTIVE COLUMNS 1 AND 2; COLUMN 3 HELD BY A GENERAL-HEAD BOUNDARY
         1         1         3         1         4

         1         0
INTERNAL 1 (FREE) -1
0 0 1
    -999.0       0.0
CONSTANT       90.0
       1.0         1       1.0                   0
