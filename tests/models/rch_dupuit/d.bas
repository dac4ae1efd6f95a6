DUPUIT RECHARGE MOUND: ONE LAYER, ONE ROW, 21 COLUMNS OF 10 BY 10, UNCONFINED
K = 10 ON A BOTTOM AT 0, COLUMNS 1 AND 21 FIXED AT 10, RECHARGE 0.001 PER UNIT AREA
         1         1        21         1         4

         1         0
INTERNAL 1 (FREE) -1
-1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 -1
    -999.0       0.0
CONSTANT       10.0
       1.0         1       1.0                   0
