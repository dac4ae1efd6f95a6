PONDED STORAGE: ONE VARIABLY SATURATED LAYER (TOP 10, BOTTOM 0), ONE ROW, THREE COLUMNS OF 10 BY 10
COLUMN 3 FIXED AT 10, RECHARGE 0.01 PER UNIT AREA, TWO TRANSIENT STEPS OF 1
         1         1         3         1         4

         1         0
INTERNAL 1 (FREE) -1
1 1 -1
    -999.0       0.0
CONSTANT       10.0
       2.0         2       1.0        TR         0
